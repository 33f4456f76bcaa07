// Figures of the browser build beside the desktop build's: start-up beyond
// the 5 s wait (download, workers, song) and frames a second in each scene of
// the live show in headless Chromium (SwiftShader), the desktop's frame rate
// per scene from bench_scene_frame and its song render, and the download
// size. Also, less at the mercy of other work on the machine, the processor
// time that each frame of the fixed clock costs the browser's GPU process
// (WebGL on SwiftShader) and the page's renderer process, per scene; and the
// start-up of the page served without cross-origin isolation (the song
// rendered on the page's thread). Reports; asserts nothing. Plays the whole
// show once (about three minutes).
//
//   bash scripts/web.sh --build && (cd tests/web && npm ci) && node bench/web/web_bench.mjs
//
// The desktop figures need build/ from scripts/test.sh and a display.
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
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
      song: (times.song - times.precalculating - 5000) / 1000,
      threads,
      fps: frames.map((f) => (f.seconds > 0 ? f.frames / f.seconds : NaN)),
    };
  } finally {
    await close(browser);
    server.close();
  }
}

// Processor time (ms) so far of the browser's processes by their type,
// from /proc.
function processTimes(browser) {
  const tick = 100;  // clock ticks a second, as Linux counts them in /proc/PID/stat
  const out = {};
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    let cmd, stat;
    try {
      cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    } catch {
      continue;
    }
    if (!cmd.includes(browser.profile)) continue;
    const type = (cmd.match(/--type=([a-z-]+)/) || [, "browser"])[1];
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    out[type] = (out[type] || 0) + ((Number(fields[11]) + Number(fields[12])) * 1000) / tick;
  }
  return out;
}

// Processor time per frame over 30 frames of the fixed clock (10 frames a
// second) ending in the frame the browser tests check in each scene.
const CHECKED_FRAMES = [120, 400, 650, 900, 1050, 1180, 1350, 1580];
async function browserCosts() {
  const { server, url } = await serve(WEB_DIR);
  const browser = await launch();
  try {
    const { page } = await openPage(browser, `${url}?fps=10`);
    await waitForState(page, ["playing"], 10 * 60 * 1000);
    const n = 30;
    const costs = [];
    for (const k of CHECKED_FRAMES) {
      await page.evaluate((k) => velquanta.runUntil(k), k - n);
      const before = processTimes(browser);
      await page.evaluate((k) => velquanta.runUntil(k), k);
      const after = processTimes(browser);
      costs.push({
        gpu: (after["gpu-process"] - before["gpu-process"]) / n,
        renderer: (after.renderer - before.renderer) / n,
      });
    }
    return costs;
  } finally {
    await close(browser);
    server.close();
  }
}

async function plainStartup() {
  const { server, url } = await serve(WEB_DIR, 0, { isolated: false });
  const browser = await launch();
  try {
    const { page } = await openPage(browser, url);
    await waitForState(page, ["ready"], 10 * 60 * 1000);
    const times = await page.evaluate(() => velquanta.stateTimes());
    return { startup: (times.ready - times.loading - 5000) / 1000, song: (times.song - times.precalculating - 5000) / 1000 };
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
  const files = ["velquanta.html", "velquanta.js", "velquanta.worker.js", "velquanta.wasm", "velquanta-st.js",
    "velquanta-st.wasm"];
  return files.map((f) => [f, statSync(join(WEB_DIR, f)).size]);
}

const desktop = await desktopFigures();
const web = await browserFigures();
const costs = await browserCosts();
const plain = await plainStartup();
const sizes = downloadSize();

console.log(`Start-up beyond the 5 s wait, browser (${web.threads} threads): ${web.startup.toFixed(2)} s` +
  ` (the program running after ${web.program.toFixed(2)} s; the song after the wait` +
  ` in ${web.song.toFixed(2)} s)`);
console.log(`Start-up beyond the wait without cross-origin isolation (one thread, in slices): ` +
  `${plain.startup.toFixed(2)} s (the song in ${plain.song.toFixed(2)} s)`);
console.log(`Song render on the desktop (velquanta-wav, with writing the file): ${desktop.song.toFixed(2)} s`);
console.log("\nscene          browser frames/s   desktop frames/s");
SCENES.forEach(([name], k) => {
  console.log(`${name.padEnd(14)} ${web.fps[k].toFixed(1).padStart(16)} ${desktop.fps[k].toFixed(1).padStart(18)}`);
});
console.log("\nprocessor time a frame, fixed clock (ms): GPU process, page's renderer");
SCENES.forEach(([name], k) => {
  console.log(`${name.padEnd(14)} frame ${String(CHECKED_FRAMES[k]).padStart(4)} ` +
    `${costs[k].gpu.toFixed(1).padStart(8)} ${costs[k].renderer.toFixed(1).padStart(8)}`);
});
console.log("\ndownload (the page loads one of the two programs):");
for (const [f, size] of sizes) console.log(`  ${f.padEnd(22)} ${(size / 1024).toFixed(1).padStart(8)} KiB`);
const threaded = sizes.filter(([f]) => !f.startsWith("velquanta-st"));
console.log(`  ${"together, threaded".padEnd(22)} ${(threaded.reduce((a, [, s]) => a + s, 0) / 1024).toFixed(1).padStart(8)} KiB`);
