// The golden replays played by the node build of the headless game end in the same state,
// with the same hashes, as on the desktop.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.env.BRAWLER_WEB_DIR ?? path.join(root, 'build-web');
const desktopDir = process.env.BRAWLER_BUILD_DIR ?? path.join(root, 'build');
const replays = readdirSync(path.join(root, 'tests/replays')).filter((f) => f.endsWith('.replay'));

test('there are golden replays to play', () => assert.ok(replays.length >= 3));

for (const name of replays) {
    test(`replay ${name} under node matches the desktop`, () => {
        const file = path.join('tests/replays', name);
        const run = (cmd, args) => JSON.parse(execFileSync(cmd, args, { cwd: root, encoding: 'utf8' }));
        // This toolchain's runtime would use node's experimental fetch for its files.
        const web = run(process.execPath, ['--no-experimental-fetch', path.join(webDir, 'brawler_node.js'),
            '--headless', '--res', desktopDir, '--replay', file]);
        const desktop = run(path.join(desktopDir, 'brawler'), ['--headless', '--replay', file]);
        assert.equal(web.match, true, JSON.stringify(web));
        assert.deepEqual(web, desktop);
    });
}
