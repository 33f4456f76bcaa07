// Figures of the browser build beside the desktop build's: start-up beyond
// the 5 s wait (download, workers, song) and frames a second in each scene of
// the live show in headless Chromium (SwiftShader), the desktop's frame rate
// per scene from bench_scene_frame and its song render, and the download
// size. Reports; asserts nothing. Plays the whole show once (about three
// minutes).
//
//   bash scripts/web.sh --build && (cd tests/web && npm ci) && node bench/web/web_bench.mjs
//
// The desktop figures need build/ from scripts/test.sh and a display.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { close, launch, openPage, waitForState } from "../../tests/web/browser.mjs";
import { serve } from "../../src/web/serve.mjs";

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const WEB_DIR = process.env.VELQUANTA_WEB_DIR || join(ROOT, "build-web");
const NATIVE_DIR = process.env.VELQUANTA_NATIVE_DIR || join(ROOT, "build");

// The scene windows on the music time, as the timeline has them.
const SCENES = [
  ["Intro", 0, 18.0005145],
  ["First tree", 18.0005145, 54.165744],
  ["Title", 54.165744, 71.796604],
  ["Second tree", 71.796604, 99.2],
  ["Third tree", 99.2, 108.666801],
  ["Fourth tree", 108.666801, 126.960416],
  ["Credits", 126.960416, 150],
  ["Finale", 150, 168],
];

function sceneAt(t) {
  return SCENES.findIndex(([, start, end]) => t >= start && t < end);
}

async function browserFigures() {
  const { server, url } = await serve(WEB_DIR);
  const browser = await launch();
  try {
    const { page } = await openPage(browser, url);
    await waitForState(page, ["ready"], 10 * 60 * 1000);
    const times = await page.evaluate(() => velquanta.stateTimes());
    const threads = await page.evaluate(() => navigator.hardwareConcurrency);
    await page.mouse.click(512, 384);
    await waitForState(page, ["playing"], 60 * 1000);
    // Frames and music time, sampled as the show plays.
    const frames = SCENES.map(() => ({ frames: 0, seconds: 0 }));
    let last = null;
    for (;;) {
      const now = await page.evaluate(() => ({
        state: velquanta.state(),
        music: velquanta.musicTime(),
        frames: velquanta.frames(),
        at: performance.now(),
      }));
      if (now.state !== "playing") break;
      if (last) {
        const k = sceneAt(last.music);
        if (k >= 0 && k === sceneAt(now.music) && now.music > last.music) {
          frames[k].frames += now.frames - last.frames;
          frames[k].seconds += (now.at - last.at) / 1000;
        }
      }
      last = now;
      await new Promise((r) => setTimeout(r, 250));
    }
    return {
      startup: (times.ready - times.loading - 5000) / 1000,
      program: (times.precalculating - times.loading) / 1000,
      song: (times.song - times.precalculating) / 1000,
      threads,
      fps: frames.map((f) => (f.seconds > 0 ? f.frames / f.seconds : NaN)),
    };
  } finally {
    await close(browser);
    server.close();
  }
}

async function desktopFigures() {
  const out = { fps: SCENES.map(() => NaN), song: NaN };
  try {
    const { stdout } = await run(join(NATIVE_DIR, "bench/scenes/bench_scene_frame"), [
      "--benchmark_filter=BM_SceneFrame/",
      "--benchmark_format=json",
    ]);
    for (const b of JSON.parse(stdout).benchmarks) {
      const k = Number(b.name.split("/")[1]);
      out.fps[k] = 1000 / b.real_time;  // reported in milliseconds
    }
  } catch (e) {
    console.error(`desktop frame rates unavailable: ${e.message.split("\n")[0]}`);
  }
  const dir = mkdtempSync(join(tmpdir(), "velquanta-bench-"));
  try {
    const started = performance.now();
    await run(join(NATIVE_DIR, "velquanta-wav"), [join(dir, "song.wav")]);
    out.song = (performance.now() - started) / 1000;
  } catch (e) {
    console.error(`desktop song render unavailable: ${e.message.split("\n")[0]}`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  return out;
}

function downloadSize() {
  const files = ["velquanta.html", "velquanta.js", "velquanta.worker.js", "velquanta.wasm"];
  return files.map((f) => [f, statSync(join(WEB_DIR, f)).size]);
}

const desktop = await desktopFigures();
const web = await browserFigures();
const sizes = downloadSize();

console.log(`Start-up beyond the 5 s wait, browser (${web.threads} threads): ${web.startup.toFixed(2)} s` +
  ` (the program running after ${web.program.toFixed(2)} s; the song, rendered during the wait,` +
  ` in ${web.song.toFixed(2)} s)`);
console.log(`Song render on the desktop (velquanta-wav, with writing the file): ${desktop.song.toFixed(2)} s`);
console.log("\nscene          browser frames/s   desktop frames/s");
SCENES.forEach(([name], k) => {
  console.log(`${name.padEnd(14)} ${web.fps[k].toFixed(1).padStart(16)} ${desktop.fps[k].toFixed(1).padStart(18)}`);
});
console.log("\ndownload:");
for (const [f, size] of sizes) console.log(`  ${f.padEnd(22)} ${(size / 1024).toFixed(1).padStart(8)} KiB`);
console.log(`  ${"together".padEnd(22)} ${(sizes.reduce((a, [, s]) => a + s, 0) / 1024).toFixed(1).padStart(8)} KiB`);
