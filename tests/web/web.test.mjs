// The browser build against the desktop build, in Debian's Chromium: the
// fixed-clock frames against the capture tool's, the song and the samples
// handed to Web Audio against the desktop's, the live page from the click
// to the end of the show, and the page without cross-origin isolation. The live page plays the whole show (about
// three minutes) alongside the other checks.
//
//   node --test tests/web/
//
// Needs the browser build in build-web/ (scripts/web.sh --build) and the
// desktop tools in build/ (velquanta-capture, velquanta-wav) with a display.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { close, launch, openPage, waitForState } from "./browser.mjs";
import { readPng, rmsePercent, wavData } from "./images.mjs";
import { serve } from "../../src/web/serve.mjs";

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const WEB_DIR = process.env.VELQUANTA_WEB_DIR || join(ROOT, "build-web");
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
// The first seconds of sound handed to Web Audio: 32 buffers of 4096 frames.
const HANDED_BUFFERS = 32;

// The live page has a browser of its own: a page behind another one in the
// same browser gets no animation frames.
let work, server, url, browser, liveBrowser, fixed, native, live;
const fixedHashes = [];  // the fixed-clock frames of SCENES, hashed

// Records the sample buffers the page hands to Web Audio, in order.
function recordHandedAudio(count) {
  window.__velquantaHanded = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (this.buffer && window.__velquantaHanded.length < count) {
      window.__velquantaHanded.push([0, 1].map((c) => new Float32Array(this.buffer.getChannelData(c))));
    }
    return start.apply(this, args);
  };
}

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
  const { page, problems } = await openPage(liveBrowser, url, recordHandedAudio, HANDED_BUFFERS);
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
  await page.waitForFunction((n) => window.__velquantaHanded.length >= n, { timeout: MINUTES, polling: 200 }, HANDED_BUFFERS);
  seen.handed = Buffer.from(
    await page.evaluate(() => {
      const out = new Int16Array(window.__velquantaHanded.length * 4096 * 2);
      let i = 0;
      for (const [left, right] of window.__velquantaHanded)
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

// Served without the isolation headers the page has no shared memory: it
// runs its version without threads, which renders the song on the page's
// thread a slice at a time, showing its progress as it goes.
test("without cross-origin isolation the song is rendered in slices, with progress, to the desktop's hash", async () => {
  const plain = await serve(WEB_DIR, 0, { isolated: false });
  const own = await launch();
  try {
    const { page, problems } = await openPage(own, plain.url);
    const progress = new Set();
    for (;;) {
      const [state, done] = await page.evaluate(() => [velquanta.state(), velquanta.progress()]);
      if (state === "failed") assert.fail(await page.evaluate(() => velquanta.message()));
      if (state === "precalculating" && done > 0 && done < 1) progress.add(done);
      if (state === "ready") break;
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.equal(await page.evaluate(() => velquanta.threads()), false);
    // The page answered, and drew the bar, between slices all the way.
    assert.ok(progress.size >= 5, `progress seen at ${[...progress]}`);
    await page.mouse.click(512, 384);
    await waitForState(page, ["playing"], MINUTES);
    const hash = await page.evaluate(() => velquanta.songHash());
    const files = await native;
    assert.equal(hash, createHash("sha256").update(wavData(files.song)).digest("hex"));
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
  assert.equal(seen.handed.length, HANDED_BUFFERS * 4096 * 4);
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
});

test("no page error and no WebGL error on either page", async () => {
  const seen = await live;
  assert.deepEqual(fixed.problems, []);
  assert.deepEqual(seen.problems, []);
});
