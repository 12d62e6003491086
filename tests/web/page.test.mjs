// The page in headless Chromium (WebGL on SwiftShader): the title's START by mouse and by
// touch, the rewarded advert, the profile across a reload, a phone-shaped page, the frame
// clock against real time, and a clean error console throughout.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const webDir = process.env.BRAWLER_WEB_DIR ?? path.join(root, 'build-web');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
    '.data': 'application/octet-stream' };

let server;
let base;
let browser;
const errors = []; // every error any page reported, with its page

before(async () => {
    server = http.createServer(async (req, res) => {
        const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
        const file = path.join(webDir, path.normalize(name));
        try {
            if (!file.startsWith(webDir + path.sep)) throw new Error('outside');
            const body = await readFile(file);
            res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
            res.end(body);
        } catch {
            res.writeHead(404).end();
        }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({
        executablePath: process.env.BRAWLER_CHROMIUM ?? '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio'],
    });
});

after(async () => {
    await browser?.close();
    server?.close();
});

// A page in its own browser profile unless one is given; resolves once the game runs frames.
async function open({ width = 960, height = 640, scale = 1, touch = false, context, args = [] } = {}) {
    context ??= await browser.createBrowserContext();
    const page = await context.newPage();
    const label = `${width}x${height}@${scale}`;
    page.on('console', (m) => { if (m.type() === 'error') errors.push(`${label}: ${m.text()}`); });
    page.on('pageerror', (e) => errors.push(`${label}: ${e.message}`));
    await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: touch, isMobile: touch });
    const query = args.map((a) => `arg=${encodeURIComponent(a)}`).join('&');
    await page.goto(base + (query ? `?${query}` : ''));
    await waitFrames(page, 5);
    return { page, context };
}

async function waitFrames(page, n) {
    await page.waitForFunction((n) => typeof Module !== 'undefined' && Module.calledRun &&
        Module._brawler_frame_number() >= n, { timeout: 60000 }, n);
}

const pageState = (page) => page.evaluate(() => JSON.parse(Module.ccall('brawler_page_state', 'string', [], [])));

// Where a node shows, in page points.
async function nodeAt(page, look) {
    await page.waitForFunction((look) => Module.ccall('brawler_node_at', 'string', ['string'], [look]) !== '',
        { timeout: 20000 }, look);
    return page.evaluate((look) => {
        const [x, y] = Module.ccall('brawler_node_at', 'string', ['string'], [look]).split(',').map(Number);
        const canvas = document.getElementById('canvas');
        const r = canvas.getBoundingClientRect();
        return { x: r.left + (x * r.width) / canvas.width, y: r.top + (y * r.height) / canvas.height };
    }, look);
}

async function press(page, look, touch) {
    const { x, y } = await nodeAt(page, look);
    if (touch) await page.touchscreen.tap(x, y);
    else await page.mouse.click(x, y);
}

// The page of that type runs, and its scene transition (which takes no touches) is over.
async function waitForPage(page, type) {
    await page.waitForFunction((type) => JSON.parse(Module.ccall('brawler_page_state', 'string', [], [])).page === type,
        { timeout: 20000 }, type);
    await new Promise((r) => setTimeout(r, 1500));
}

function assertNoErrors() {
    assert.deepEqual(errors, [], 'the error console stays empty');
}

for (const touch of [false, true]) {
    test(`the title's START opens the roster by ${touch ? 'touch' : 'mouse'}`, async () => {
        const { page, context } = await open({ touch });
        await press(page, 'btn_first.png', touch);
        await waitForPage(page, 'RoleChoosePage');
        await context.close();
        assertNoErrors();
    });
}

test('the rewarded advert credits 50 coins, and a reload keeps them', async () => {
    const { page, context } = await open();
    await press(page, 'btn_first.png', false);
    await waitForPage(page, 'RoleChoosePage');
    const before = (await pageState(page)).money;
    await press(page, 'btn_free_coin.png', false);
    await press(page, 'user_ui/btn_ok.png', false);
    await page.waitForFunction((want) => JSON.parse(Module.ccall('brawler_page_state', 'string', [], [])).money === want,
        { timeout: 20000 }, before + 50);
    // The page writes the user folder back at least every second.
    await new Promise((r) => setTimeout(r, 2500));
    await page.close();

    const again = await open({ context });
    await press(again.page, 'btn_first.png', false);
    await waitForPage(again.page, 'RoleChoosePage');
    assert.equal((await pageState(again.page)).money, before + 50);
    await context.close();
    assertNoErrors();
});

test('a phone-shaped page lays out at its full pixel size and takes taps', async () => {
    const { page, context } = await open({ width: 844, height: 390, scale: 3, touch: true });
    const canvas = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
    });
    assert.deepEqual(canvas, { width: 2532, height: 1170, cssWidth: 844, cssHeight: 390 });
    // START sits at half the width and a tenth of the height from the bottom.
    const start = await nodeAt(page, 'btn_first.png');
    assert.ok(Math.abs(start.x - 422) < 1 && Math.abs(start.y - 351) < 1, JSON.stringify(start));
    await press(page, 'btn_first.png', true);
    await waitForPage(page, 'RoleChoosePage');
    await context.close();
    assertNoErrors();
});

test('a square page is drawn between bars and still takes taps where its buttons show', async () => {
    const { page, context } = await open({ width: 600, height: 600, touch: true });
    // The 960 x 640 page fits the width at 0.625: 100 points of bar above and below.
    const start = await nodeAt(page, 'btn_first.png');
    assert.ok(Math.abs(start.x - 300) < 1 && Math.abs(start.y - 460) < 1, JSON.stringify(start));
    await press(page, 'btn_first.png', true);
    await waitForPage(page, 'RoleChoosePage');
    await context.close();
    assertNoErrors();
});

test('400 frames take 10 s of real time, within 5 %', async () => {
    const { page, context } = await open();
    const [f0, t0] = await page.evaluate(() => [Module._brawler_frame_number(), performance.now()]);
    await new Promise((r) => setTimeout(r, 10000));
    const [f1, t1] = await page.evaluate(() => [Module._brawler_frame_number(), performance.now()]);
    const perTenSeconds = ((f1 - f0) * 10000) / (t1 - t0);
    assert.ok(Math.abs(perTenSeconds - 400) <= 20, `${perTenSeconds.toFixed(1)} frames in 10 s`);
    await context.close();
    assertNoErrors();
});
