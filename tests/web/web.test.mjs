// The browser build against the desktop build, in Debian's Chromium: the
// fixed-clock frames against the capture tool's, the song and the samples
// handed to Web Audio against the desktop's, the live page from the click
// to the end of the show with its sound held up on the way, the upload
// folder on a plain static host with a hidden tab at the end, and a page
// in a frame started by a touch. The two live pages play the whole show
// (about three minutes) alongside the other checks.
//
//   node --test tests/web/
//
// Needs the browser build in build-web/site/ (scripts/web.sh --build) and the
// desktop tools in build/ (velquanta-capture, velquanta-wav) with a display.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readdirSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { close, launch, openPage, waitForState } from "./browser.mjs";
import { readPng, rmsePercent, wavData } from "./images.mjs";
import { serve } from "../../src/web/serve.mjs";

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const WEB_DIR = process.env.VELQUANTA_WEB_DIR || join(ROOT, "build-web/site");
const NATIVE_DIR = process.env.VELQUANTA_NATIVE_DIR || join(ROOT, "build");
const MINUTES = 60 * 1000;

// A frame in each scene on a clock of 10 frames a second, and how far it
// may lie from the desktop's: lines are one pixel wide in WebGL and wide
// ones are drawn as quads, where desktop GL widens them along their minor
// axis, hence the looser bound in the three tree scenes with such lines.
const FPS = 10;
const SCENES = [
  { scene: "Intro", frame: 120, limit: 4 },
  { scene: "First tree", frame: 400, limit: 4 },
  { scene: "Title", frame: 650, limit: 4 },
  { scene: "Second tree", frame: 900, limit: 8 },
  { scene: "Third tree", frame: 1050, limit: 8 },
  { scene: "Fourth tree", frame: 1180, limit: 8 },
  { scene: "Credits", frame: 1350, limit: 4 },
  { scene: "Finale", frame: 1580, limit: 4 },
];
// The first seconds of sound handed to Web Audio: 32 of the desktop's
// buffers of 4096 frames.
const HANDED_FRAMES = 32 * 4096;
// How long the tests hold the sound up, in ms.
const HELD = 5000;

// The live page has a browser of its own: a page behind another one in the
// same browser gets no animation frames.
let work, server, url, browser, liveBrowser, fixed, native, live;
const fixedHashes = [];  // the fixed-clock frames of SCENES, hashed

// Records the first samples the page hands to Web Audio to play, and where
// on the context's clock and how long each piece of sound it hands over
// plays; keeps its audio contexts, for the test to hold the sound up.
function recordHandedAudio(frames) {
  window.__velquantaHanded = [];
  window.__velquantaPieces = [];
  window.__velquantaContexts = [];
  const Context = window.AudioContext;
  window.AudioContext = function (...args) {
    const context = new Context(...args);
    window.__velquantaContexts.push(context);
    return context;
  };
  window.AudioContext.prototype = Context.prototype;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (this.buffer) {
      if (window.__velquantaHanded.length === 0) {
        window.__velquantaHanded.push([0, 1].map((c) => this.buffer.getChannelData(c).slice(0, frames)));
      }
      window.__velquantaPieces.push([args[0] || 0, this.buffer.length, this.buffer.sampleRate]);
    }
    return start.apply(this, args);
  };
}

// The pieces of sound handed to Web Audio play the song once: each begins
// where the one before it ends, and together they are shorter than the
// song (they end at the pause). Returns what is wrong, or "".
function playedOnce() {
  const pieces = window.__velquantaPieces;
  let frames = 0;
  for (let i = 0; i < pieces.length; ++i) {
    const [when, length, rate] = pieces[i];
    if (i > 0 && Math.abs(when - (pieces[0][0] + frames / rate)) > 0.5 / rate) return `piece ${i} begins at ${when}`;
    frames += length;
  }
  const song = Module._velquanta_song_bytes() / 8;
  if (pieces.length === 0 || frames >= song) return `${pieces.length} pieces of ${frames} frames in all`;
  return "";
}

// The frame clock's lead over the music time, both of one drawn frame.
function lead(page) {
  return page.evaluate(() => velquanta.frameClock() - velquanta.musicTime());
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Two at a time: each renders the song on every core first.
async function inPairs(jobs) {
  const results = [];
  for (let i = 0; i < jobs.length; i += 2) results.push(...(await Promise.all(jobs.slice(i, i + 2).map((j) => j()))));
  return results;
}

async function desktopFiles() {
  const capture = join(NATIVE_DIR, "velquanta-capture");
  const jobs = SCENES.map(({ frame }) => async () => {
    const dir = join(work, `frames-${frame}`);
    const at = (frame / FPS).toFixed(2);
    await run(capture, ["--frames", dir, "--fps", String(FPS), "--from", at, "--to", (frame / FPS + 0.05).toFixed(2)]);
    return join(dir, `frame-${String(frame).padStart(6, "0")}.png`);
  });
  const wav = join(NATIVE_DIR, "velquanta-wav");
  jobs.push(async () => (await run(wav, [join(work, "song.wav")]), join(work, "song.wav")));
  jobs.push(async () => (await run(wav, [join(work, "song16.wav"), "--pcm16"]), join(work, "song16.wav")));
  const files = await inPairs(jobs);
  return { frames: files.slice(0, SCENES.length), song: files[SCENES.length], song16: files[SCENES.length + 1] };
}

// VELQUANTA_WEB_TRACE=1 follows the live page on standard error.
function trace(text) {
  if (process.env.VELQUANTA_WEB_TRACE) console.error(`live page: ${text}`);
}

// The live page from load to the end of the show; what it saw on the way.
async function livePage() {
  const { page, problems } = await openPage(liveBrowser, url, recordHandedAudio, HANDED_FRAMES);
  const seen = { problems };
  const watch = process.env.VELQUANTA_WEB_TRACE && setInterval(async () => {
    try {
      trace(`state ${await page.evaluate(() => velquanta.state() + " " + document.title + " " + velquanta.message())}`);
    } catch (e) {
      trace(`state unknown: ${e.message}`);
    }
  }, 10000);
  await waitForState(page, ["ready"], 10 * MINUTES);
  if (watch) clearInterval(watch);
  trace("ready");
  await page.mouse.click(512, 384);
  await waitForState(page, ["playing"], MINUTES);
  const early = await page.evaluate(() => velquanta.musicTime());
  await page.waitForFunction((t) => velquanta.musicTime() > t + 1, { timeout: MINUTES, polling: 100 }, early);
  seen.audioState = await page.evaluate(() => velquanta.audioState());
  seen.times = await page.evaluate(() => velquanta.stateTimes());
  trace(`playing, audio ${seen.audioState}`);
  seen.songHash = await page.evaluate(() => velquanta.songHash());
  trace("song hashed");
  seen.handed = Buffer.from(
    await page.evaluate(() => {
      const [left, right] = window.__velquantaHanded[0];
      const out = new Int16Array(left.length * 2);
      let i = 0;
      for (let j = 0; j < left.length; ++j) {
        out[i++] = Math.round(left[j] * 32768);
        out[i++] = Math.round(right[j] * 32768);
      }
      let text = "";
      const bytes = new Uint8Array(out.buffer);
      for (let k = 0; k < bytes.length; k += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(k, k + 0x8000));
      return btoa(text);
    }),
    "base64",
  );
  trace("samples read");
  // The sound held up (as a phone does during a call): the show waits for
  // it and says so, and goes on in step with it.
  seen.leadBefore = await lead(page);
  const held = await page.evaluate(async () => {
    await window.__velquantaContexts[0].suspend();
    return [velquanta.frames(), velquanta.musicTime()];
  });
  await waitForState(page, ["waiting"], MINUTES);
  await sleep(HELD);
  seen.whileHeld = await page.evaluate(() => [velquanta.state(), velquanta.audioState(), velquanta.frames(),
                                              velquanta.musicTime()]);
  seen.held = held;
  await page.evaluate(() => window.__velquantaContexts[0].resume());
  await waitForState(page, ["playing"], MINUTES);
  await page.waitForFunction((t) => velquanta.musicTime() > t + 0.5, { timeout: MINUTES, polling: 50 }, held[1]);
  seen.leadAfter = await lead(page);
  trace(`lead ${seen.leadBefore} before the sound was held up, ${seen.leadAfter} after`);
  // The audio pauses at music time 164.9, about frame clock 166.6, or later
  // where a loaded machine lets the sound fall behind the frames: the music
  // time is read once it has got there (or the show has ended), a few tenths
  // of a second on, and again half a second later.
  const clockAt = async (t) => {
    await page.waitForFunction((t) => velquanta.frameClock() >= t, { timeout: 5 * MINUTES, polling: 100 }, t);
    return page.evaluate(() => velquanta.musicTime());
  };
  await page.waitForFunction(() => velquanta.musicTime() >= 164.9 || velquanta.state() === "ended",
                             { timeout: 5 * MINUTES, polling: 100 });
  const pausedAt = await page.evaluate(() => velquanta.frameClock());
  seen.pausedMusic = [await clockAt(Math.min(pausedAt + 0.3, 168)), await clockAt(Math.min(pausedAt + 0.8, 168))];
  trace(`paused at music time ${seen.pausedMusic}`);
  await waitForState(page, ["ended"], 5 * MINUTES);
  seen.end = await page.evaluate(() => ({ frameClock: velquanta.frameClock(), musicTime: velquanta.musicTime() }));
  seen.playedOnce = await page.evaluate(playedOnce);
  await page.close();
  return seen;
}

before(async () => {
  work = mkdtempSync(join(tmpdir(), "velquanta-web-test-"));
  ({ server, url } = await serve(WEB_DIR));
  browser = await launch();
  liveBrowser = await launch();
  live = livePage();
  live.catch(() => {});  // awaited by its tests
  native = desktopFiles();
  native.catch(() => {});
  fixed = await openPage(browser, `${url}?fps=${FPS}`);
});

test("the fixed-clock page says it is in its test mode", async () => {
  const notice = await fixed.page.evaluate(() => {
    const line = document.getElementById("notice");
    return line.hidden ? "" : line.textContent;
  });
  assert.match(notice, new RegExp(`^Test mode \\(fps=${FPS} in the address\\)`));
});

after(async () => {
  if (browser) await close(browser);
  if (liveBrowser) await close(liveBrowser);
  if (server) server.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

test("fixed-clock frames match the capture tool's in every scene", async (t) => {
  const files = await native;
  const misses = [];
  for (const [i, { scene, frame, limit }] of SCENES.entries()) {
    await fixed.page.evaluate((k) => velquanta.runUntil(k), frame);
    const web = Buffer.from(await fixed.page.evaluate(() => velquanta.pixels()), "base64");
    fixedHashes[i] = createHash("sha256").update(web).digest("hex");
    const rmse = rmsePercent(web, readPng(files.frames[i]).rgb);
    t.diagnostic(`${scene}, frame ${frame}: RMSE ${rmse.toFixed(2)} % (at most ${limit} %)`);
    if (!(rmse <= limit)) misses.push(`${scene} frame ${frame}: ${rmse.toFixed(2)} % > ${limit} %`);
  }
  assert.deepEqual(misses, []);
});

// The unseen frames each scene draws before the show put back what they
// move: without them the frames are the same, byte for byte.
test("the frames are the same without the unseen warm-up frames", async () => {
  const bare = await openPage(browser, `${url}?fps=${FPS}&warmup=0`);
  try {
    const differing = [];
    for (const [i, { scene, frame }] of SCENES.entries()) {
      await bare.page.evaluate((k) => velquanta.runUntil(k), frame);
      const web = Buffer.from(await bare.page.evaluate(() => velquanta.pixels()), "base64");
      if (createHash("sha256").update(web).digest("hex") !== fixedHashes[i]) differing.push(`${scene} frame ${frame}`);
    }
    assert.deepEqual(differing, []);
    assert.deepEqual(bare.problems, []);
  } finally {
    await bare.page.close();
  }
});

// The folder to upload, served as a plain static host would (no isolation
// headers, so no shared memory): the page renders the song in a plain
// worker from the wait's start on, to the desktop's hash. In a tab hidden
// from just before the pause to past the show's end the page draws
// nothing, and the song is not played again: it ends where the desktop
// pauses it.
test("the upload folder on a plain static host: the same song, and a hidden tab at the end plays it once", async (t) => {
  const files = readdirSync(WEB_DIR).map((f) => [f, statSync(join(WEB_DIR, f)).size]);
  t.diagnostic(`upload folder: ${files.length} files, ${files.reduce((a, [, b]) => a + b, 0)} bytes: ` +
    files.map(([f, b]) => `${f} ${b}`).join(", "));
  assert.ok(files.some(([f]) => f === "index.html"), "no index.html");
  assert.deepEqual(files.filter(([f]) => !/^[\w.-]+\.(html|js|wasm)$/.test(f)), []);
  const plain = await serve(WEB_DIR, 0, { isolated: false });
  const own = await launch();
  try {
    const { page, problems } = await openPage(own, plain.url, recordHandedAudio, 1);
    await waitForState(page, ["ready"], 10 * MINUTES);
    assert.equal(await page.evaluate(() => velquanta.threads()), false);
    const times = await page.evaluate(() => velquanta.stateTimes());
    t.diagnostic(`from the wait's end to "ready": ${((times.ready - times.waitEnd) / 1000).toFixed(2)} s`);
    await page.mouse.click(512, 384);
    await waitForState(page, ["playing"], MINUTES);
    const hash = await page.evaluate(() => velquanta.songHash());
    const desktop = await native;
    assert.equal(hash, createHash("sha256").update(wavData(desktop.song)).digest("hex"));

    await page.waitForFunction(() => velquanta.musicTime() >= 164.9 - 3, { timeout: 5 * MINUTES, polling: 100 });
    const front = await own.newPage();
    await front.bringToFront();
    const hidden = await page.evaluate(() => [document.visibilityState, velquanta.frames()]);
    await sleep(8000);
    assert.equal(hidden[0], "hidden");
    assert.equal(await page.evaluate(() => velquanta.frames()), hidden[1], "a hidden tab drew frames");
    await page.bringToFront();
    await waitForState(page, ["ended"], MINUTES);
    const end = await page.evaluate(() => [velquanta.musicTime(), velquanta.frameClock()]);
    assert.ok(end[0] >= 164.9 && end[0] < 165.2, `ended on music time ${end[0]}`);
    assert.ok(end[1] >= 168, `ended at frame clock ${end[1]}`);
    assert.equal(await page.evaluate(playedOnce), "");
    assert.deepEqual(problems, []);
  } finally {
    await close(own);
    plain.server.close();
  }
});

// The threaded page's worker threads all load the program: the server's
// ETag lets the browser keep what it fetched once, so each file is sent
// whole once and revalidated after that.
test("each file of the page is sent once, however many workers load it", async () => {
  const requests = [];
  const cached = await serve(WEB_DIR, 0, { requests });
  const own = await launch();
  try {
    const { page, problems } = await openPage(own, cached.url);
    await page.waitForFunction(() => velquanta.stateTimes().waitStart !== undefined, { timeout: MINUTES, polling: 100 });
    const sent = {};
    for (const { path, status } of requests) if (status === 200) sent[path] = (sent[path] || 0) + 1;
    assert.ok(requests.some(({ status }) => status === 304), JSON.stringify(requests));
    assert.deepEqual(Object.entries(sent).filter(([, n]) => n > 1), []);
    assert.deepEqual(problems, []);
  } finally {
    await close(own);
    cached.server.close();
  }
});

// In a frame of another page, as a site embeds it, with a touch screen: a
// press gives the frame the keyboard, Escape during the wait and on "Click
// to start" does nothing, a tap starts the show, and Escape then ends it.
test("in a frame, a tap starts the show, Escape before it does nothing, and after it ends the show", async () => {
  const plain = await serve(WEB_DIR, 0, { isolated: false });
  const own = await launch();
  try {
    const page = await own.newPage();
    await page.setViewport({ width: 1024, height: 768, hasTouch: true });
    const problems = [];
    page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
    await page.setContent(`<iframe src="${plain.url}" width="800" height="600" style="border: 0"></iframe>`);
    const frame = await (await page.waitForSelector("iframe")).contentFrame();
    await frame.waitForFunction(() => window.velquanta && velquanta.state() === "precalculating", { timeout: MINUTES });
    await page.mouse.click(400, 300);
    assert.ok(await frame.evaluate(() => document.hasFocus()), "the frame did not take the keyboard");
    await page.keyboard.press("Escape");
    await frame.waitForFunction(() => velquanta.state() === "ready", { timeout: 10 * MINUTES, polling: 100 });
    await page.keyboard.press("Escape");
    await sleep(500);
    assert.equal(await frame.evaluate(() => velquanta.state()), "ready");
    await page.touchscreen.tap(400, 300);
    await frame.waitForFunction(() => velquanta.state() === "playing" && velquanta.frames() > 30,
                                { timeout: MINUTES, polling: 100 });
    await page.keyboard.press("Escape");
    await frame.waitForFunction(() => velquanta.state() === "ended", { timeout: MINUTES, polling: 100 });
    assert.deepEqual(problems, []);
  } finally {
    await close(own);
    plain.server.close();
  }
});

test("the song and the first seconds handed to Web Audio are the desktop's", async () => {
  const files = await native;
  const seen = await live;
  const desktopHash = createHash("sha256").update(wavData(files.song)).digest("hex");
  assert.equal(seen.songHash, desktopHash);
  const desktop = wavData(files.song16).subarray(0, seen.handed.length);
  assert.equal(seen.handed.length, HANDED_FRAMES * 4);
  assert.ok(seen.handed.equals(desktop), "the samples handed to Web Audio differ from the desktop's 16-bit song");
});

test("the live page plays after a click, and its audio context runs", async () => {
  const seen = await live;
  assert.equal(seen.audioState, "running");
});

// The times the bench's start-up figures come from, in the desktop's order:
// the caption and the 5 s wait, the song after it, the first frame after
// the click.
test("the live page waits 5 s, then renders the song, and draws its first frame after the click", async () => {
  const { times } = await live;
  assert.ok(times.loading <= times.precalculating && times.precalculating <= times.waitStart, JSON.stringify(times));
  // The wait is counted in SDL's whole milliseconds, the marks in the page's
  // finer clock.
  assert.ok(times.waitEnd - times.waitStart >= 4990, `waited ${times.waitEnd - times.waitStart} ms`);
  assert.ok(times.waitEnd < times.song && times.song <= times.ready, JSON.stringify(times));
  assert.ok(times.ready <= times.playing && times.playing <= times.firstFrame, JSON.stringify(times));
});

test("after the pause the music time stays put, and the show ends at 168 s", async () => {
  const seen = await live;
  const [first, second] = seen.pausedMusic;
  assert.ok(first >= 164.9 && first < 165.2, `music time ${first} after the pause`);
  assert.equal(second, first);
  assert.ok(seen.end.frameClock >= 168, `ended at frame clock ${seen.end.frameClock}`);
  assert.equal(seen.end.musicTime, first);
  assert.equal(seen.playedOnce, "");
});

// Held up for seconds, the sound holds the show: no frame, neither clock
// moves, the page says it waits; afterwards the scene is on the music as
// before (the frame clock's lead over the music time within two frames).
test("while the sound is held up the show waits for it, and goes on in step", async () => {
  const seen = await live;
  assert.deepEqual(seen.whileHeld, ["waiting", "suspended", seen.held[0], seen.held[1]]);
  assert.ok(Math.abs(seen.leadAfter - seen.leadBefore) <= 2 / 60,
            `lead ${seen.leadBefore} s before, ${seen.leadAfter} s after`);
});

test("no page error and no WebGL error on either page", async () => {
  const seen = await live;
  assert.deepEqual(fixed.problems, []);
  assert.deepEqual(seen.problems, []);
});
