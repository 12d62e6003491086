/*
 * Builds one JSON object that shows the profile as it stands in memory, without loading or saving
 * anything. The saved fields of DateSave and DataRole come from their visitors through a shared
 * helper, while the price tables, which the visitor does not cover, are listed by hand.
 */
#include "profile/ProfileDump.h"

#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// Takes the visitor as a plain function pointer, so one body serves the static forEachField of
// both classes.
nlohmann::json
fieldsOf(void (*forEach)(const std::function<void(std::string_view, const int*, const bool*)>&)) {
    // Starts as an empty object, because a default json value is null and would stay null if
    // nothing were visited.
    nlohmann::json j = nlohmann::json::object();
    forEach([&j](std::string_view key, const int* number, const bool* flag) {
        // Relies on the visitor setting exactly one pointer: a null number means the flag must be
        // valid.
        if (number)
            j[std::string(key)] = *number;
        else
            j[std::string(key)] = *flag;
    });
    return j;
}

} // namespace

nlohmann::json profileDump() {
    // A price table added to DateSave has to be added here too. Before getData has run, the tables
    // show as zeros.
    nlohmann::json priceTables = {
        {"role1_power_money", DateSave::role1_power_money},
        {"role2_power_money", DateSave::role2_power_money},
        {"role3_power_money", DateSave::role3_power_money},
        {"role1_normorAttack_money", DateSave::role1_normorAttack_money},
        {"role2_normorAttack_money", DateSave::role2_normorAttack_money},
        {"role3_normorAttack_money", DateSave::role3_normorAttack_money},
        {"role1_specialAttack_1_money", DateSave::role1_specialAttack_1_money},
        {"role2_specialAttack_1_money", DateSave::role2_specialAttack_1_money},
        {"role3_specialAttack_1_money", DateSave::role3_specialAttack_1_money},
        {"role1_specialAttack_2_money", DateSave::role1_specialAttack_2_money},
        {"role2_specialAttack_2_money", DateSave::role2_specialAttack_2_money},
        {"role3_specialAttack_2_money", DateSave::role3_specialAttack_2_money},
        {"role1_specialAttack_3_money", DateSave::role1_specialAttack_3_money},
        {"role2_specialAttack_3_money", DateSave::role2_specialAttack_3_money},
        {"role3_specialAttack_3_money", DateSave::role3_specialAttack_3_money},
        {"role1_specialAttack_4_money", DateSave::role1_specialAttack_4_money},
        {"role2_specialAttack_4_money", DateSave::role2_specialAttack_4_money},
        {"role3_specialAttack_4_money", DateSave::role3_specialAttack_4_money},
    };
    return {{"DateSave", fieldsOf(&DateSave::forEachField)},
            {"DataRole", fieldsOf(&DataRole::forEachField)},
            {"priceTables", priceTables},
            {"isLoaded", DateSave::isLoaded}};
}
