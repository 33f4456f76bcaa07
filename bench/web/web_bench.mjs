// Figures of the browser build beside the desktop build's: start-up beyond
// the 5 s wait (from its end to the show's first frame, as
// bench/synth/startup.sh times the desktop demo), with the page's load
// before the wait and the whole beside it, and frames a second and frames
// missed in each scene of the live show in headless Chromium (SwiftShader),
// the desktop's frame rate per scene from bench_scene_frame, its start-up
// and its song render, and the download size. Also, less at the mercy of
// other work on the machine, the processor time that each frame of the
// fixed clock costs the browser's GPU process (WebGL on SwiftShader) and the
// page's renderer process, per scene; the start-up of the page on both kinds
// of host: with the isolation headers (the song on worker threads after the
// wait) and on a plain static host (in one plain worker from the wait's
// start); and the memory of the page's process with either build. Scene
// windows come from the page (velquanta.scenes()). Reports; asserts nothing.
// Plays the whole show once (about five minutes in all).
//
//   bash scripts/web.sh --build && (cd tests/web && npm ci) && node bench/web/web_bench.mjs
//
// The desktop figures need build/ from scripts/test.sh (with its benchmarks
// and the start-up probe) and a display or Xvfb.
import { execFile } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { close, launch, openPage, waitForState } from "../../tests/web/browser.mjs";
import { serve } from "../../src/web/serve.mjs";

const run = promisify(execFile);
const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const WEB_DIR = process.env.VELQUANTA_WEB_DIR || join(ROOT, "build-web/site");
const NATIVE_DIR = process.env.VELQUANTA_NATIVE_DIR || join(ROOT, "build");

// The scenes in the timeline's order; their windows on the music time are
// the page's (set by windowsFrom).
const SCENE_NAMES = ["Intro", "First tree", "Title", "Second tree", "Third tree", "Fourth tree", "Credits", "Finale"];
let windows = [];

async function windowsFrom(page) {
  windows = await page.evaluate(() => velquanta.scenes());
  if (windows.length !== SCENE_NAMES.length) throw new Error(`the page has ${windows.length} scenes`);
}

function sceneAt(t) {
  return windows.findIndex(({ start, end }) => t >= start && t < end);
}

// The browser's processes of this run, each with its command line and one
// file of /proc/PID read: those that end meanwhile are left out.
function browserProcesses(browser, file) {
  const out = [];
  for (const pid of readdirSync("/proc")) {
    if (!/^\d+$/.test(pid)) continue;
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (cmd.includes(browser.profile)) out.push({ cmd, text: readFileSync(`/proc/${pid}/${file}`, "utf8") });
    } catch {
      continue;
    }
  }
  return out;
}

// The resident memory of the page's process, now and at most, in MB, from
// /proc: the largest of the browser's renderers (the page's holds the page,
// its program and its workers; the others are the browser's own).
function processMemory(browser) {
  let best = { rss: 0, peak: 0 };
  for (const { cmd, text } of browserProcesses(browser, "status")) {
    if (!cmd.includes("--type=renderer")) continue;
    const kb = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m")) || [, 0])[1]);
    if (kb("VmRSS") > best.rss * 1024) best = { rss: kb("VmRSS") / 1024, peak: kb("VmHWM") / 1024 };
  }
  return best;
}

// The page's start-up, from its stateTimes(), in seconds. As the desktop
// figure (bench/synth/startup.sh) counts it, "beyond the wait" runs from the
// end of the 5 s wait to the first frame of the show; the page waits for a
// click in between, which is the viewer's time and is left out. The page's
// load (download, compiling, the workers, the L-systems) comes before the
// caption and the wait; the whole runs from the navigation to the first
// frame, without the 5 s and the click.
async function startup(page) {
  await waitForState(page, ["ready"], 10 * 60 * 1000);
  await page.mouse.click(512, 384);
  await waitForState(page, ["playing"], 60 * 1000);
  await page.waitForFunction(() => velquanta.stateTimes().firstFrame !== undefined, { timeout: 60 * 1000 });
  const t = await page.evaluate(() => velquanta.stateTimes());
  const click = t.playing - t.ready;
  return {
    beyondWait: (t.firstFrame - t.waitEnd - click) / 1000,
    ready: (t.ready - t.waitEnd) / 1000,
    song: (t.song - t.waitEnd) / 1000,
    pageLoad: t.waitStart / 1000,
    whole: (t.firstFrame - click - (t.waitEnd - t.waitStart)) / 1000,
  };
}

async function browserFigures() {
  const { server, url } = await serve(WEB_DIR);
  const browser = await launch();
  try {
    const { page } = await openPage(browser, url);
    const times = await startup(page);
    await windowsFrom(page);
    const threads = await page.evaluate(() => navigator.hardwareConcurrency);
    // Every animation frame of the page logs the clock, the frames drawn and
    // the music time; the log is read once the show has ended, so nothing
    // crosses from this process into the page while it plays.
    await page.evaluate(() => {
      window.__velquantaFrameLog = [];
      const step = (at) => {
        if (velquanta.state() !== "playing") return;
        window.__velquantaFrameLog.push([at, velquanta.frames(), velquanta.musicTime()]);
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    await waitForState(page, ["ended"], 10 * 60 * 1000);
    const log = await page.evaluate(() => window.__velquantaFrameLog);
    // Per scene: frames drawn over the time they took, and the frames missed
    // (a frame drawn a whole display interval or more late).
    const interval = 1000 / 60;  // the headless browser's display runs at 60 Hz
    const frames = windows.map(() => ({ frames: 0, seconds: 0, missed: 0 }));
    for (let i = 1; i < log.length; ++i) {
      const [lastAt, lastFrames, lastMusic] = log[i - 1];
      const [at, drawn, music] = log[i];
      const k = sceneAt(lastMusic);
      if (k < 0 || k !== sceneAt(music) || drawn <= lastFrames) continue;
      frames[k].frames += drawn - lastFrames;
      frames[k].seconds += (at - lastAt) / 1000;
      frames[k].missed += Math.max(0, Math.round((at - lastAt) / interval) - (drawn - lastFrames));
    }
    return {
      startup: times,
      threads,
      fps: frames.map((f) => (f.seconds > 0 ? f.frames / f.seconds : NaN)),
      missed: frames.map((f) => f.missed),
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
  for (const { cmd, text } of browserProcesses(browser, "stat")) {
    const type = (cmd.match(/--type=([a-z-]+)/) || [, "browser"])[1];
    const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
    out[type] = (out[type] || 0) + ((Number(fields[11]) + Number(fields[12])) * 1000) / tick;
  }
  return out;
}

// Processor time per frame over 30 frames of the fixed clock (10 frames a
// second) ending in the middle of each scene's window.
const COST_FPS = 10;
let checkedFrames = [];
async function browserCosts() {
  const { server, url } = await serve(WEB_DIR);
  const browser = await launch();
  try {
    const { page } = await openPage(browser, `${url}?fps=${COST_FPS}`);
    await waitForState(page, ["playing"], 10 * 60 * 1000);
    checkedFrames = windows.map(({ start, end }) => Math.round(((start + end) / 2) * COST_FPS));
    const n = 30;
    const costs = [];
    for (const k of checkedFrames) {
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

// Start-up runs of a fresh browser each; isolated: false serves the page
// without cross-origin isolation (the song in a plain worker). Each run also
// notes the memory of the page's process once the show plays, and what the
// program reserved and took.
async function startupRuns(runs, isolated = true) {
  const out = [];
  for (let r = 0; r < runs; ++r) {
    const { server, url } = await serve(WEB_DIR, 0, { isolated });
    const browser = await launch();
    try {
      const { page } = await openPage(browser, url);
      const times = await startup(page);
      await new Promise((done) => setTimeout(done, 2000));
      times.memory = processMemory(browser);
      times.program = await page.evaluate(() => velquanta.memory());
      out.push(times);
    } finally {
      await close(browser);
      server.close();
    }
  }
  return out;
}

// The run with the least start-up beyond the wait, and the median of all.
function summary(runs) {
  const sorted = [...runs].sort((a, b) => a.beyondWait - b.beyondWait);
  return { best: sorted[0], median: sorted[Math.floor((sorted.length - 1) / 2)].beyondWait, runs: runs.length };
}

async function desktopFigures() {
  const out = { fps: SCENE_NAMES.map(() => NaN), song: NaN, startup: NaN };
  try {
    const { stdout } = await run(join(NATIVE_DIR, "bench/scenes/bench_scene_frame"), [
      "--benchmark_filter=BM_SceneFrame/",
      "--benchmark_format=json",
    ]);
    for (const b of JSON.parse(stdout).benchmarks) {
      // Without an X display the frame benchmarks report an error, not a time.
      if (b.error_occurred) {
        console.error(`desktop frame rates unavailable: ${b.error_message}`);
        break;
      }
      const k = Number(b.name.split("/")[1]);
      out.fps[k] = 1000 / b.real_time;  // reported in milliseconds
    }
  } catch (e) {
    console.error(`desktop frame rates unavailable: ${e.message.split("\n")[0]}`);
  }
  // The desktop demo's start-up beyond its wait, as bench/synth/startup.sh
  // measures it: the least of three runs.
  try {
    const { stdout } = await run("bash", [join(ROOT, "bench/synth/startup.sh"), `0-${cpus().length - 1}`, "3"],
      { env: { ...process.env, DEMO: join(NATIVE_DIR, "velquanta") } });
    const runs = [...stdout.matchAll(/startup_after_wait_s=([\d.]+)/g)].map((m) => Number(m[1]));
    if (runs.length > 0) out.startup = Math.min(...runs);
  } catch (e) {
    console.error(`desktop start-up unavailable: ${e.message.split("\n")[0]}`);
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

// The upload folder, file by file.
function downloadSize() {
  return readdirSync(WEB_DIR).sort().map((f) => [f, statSync(join(WEB_DIR, f)).size]);
}

const desktop = await desktopFigures();
const web = await browserFigures();
const costs = await browserCosts();
const threaded = summary(await startupRuns(3));
const plain = summary(await startupRuns(3, false));
const sizes = downloadSize();

const load = () => loadavg().map((l) => l.toFixed(2)).join(", ");
const st = threaded.best;
console.log(`Start-up beyond the 5 s wait (its end to the show's first frame), browser with ${web.threads} threads: ` +
  `${st.beyondWait.toFixed(2)} s, of which the song ${st.song.toFixed(2)} s (the least of ${threaded.runs} runs; ` +
  `median ${threaded.median.toFixed(2)} s); desktop: ${desktop.startup.toFixed(2)} s`);
console.log(`  the page's load before the caption and the wait (download, compiling, workers, L-systems): ` +
  `${st.pageLoad.toFixed(2)} s; the whole, navigation to the first frame without the wait and the click: ` +
  `${st.whole.toFixed(2)} s`);
console.log(`Start-up beyond the wait on a plain static host (no isolation; the song in one plain worker ` +
  `from the wait's start): ${plain.best.beyondWait.toFixed(2)} s, "ready" ${plain.best.ready.toFixed(2)} s ` +
  `after the wait (median beyond the wait ${plain.median.toFixed(2)} s of ${plain.runs} runs; the page's load ` +
  `${plain.best.pageLoad.toFixed(2)} s, the whole ${plain.best.whole.toFixed(2)} s)`);
console.log(`  with isolation, "ready" ${st.ready.toFixed(2)} s after the wait`);
const mb = (bytes) => (bytes / 1048576).toFixed(0);
for (const [name, runs] of [["threaded (isolated host)", threaded], ["without threads (plain host)", plain]]) {
  const { memory, program } = runs.best;
  console.log(`Memory, ${name}: the page's process ${memory.rss.toFixed(0)} MB resident while it plays ` +
    `(at most ${memory.peak.toFixed(0)} MB); the program reserves ${mb(program.reserved)} MB and takes ` +
    `${mb(program.taken)} MB`);
}
console.log(`Song render on the desktop (velquanta-wav, with writing the file): ${desktop.song.toFixed(2)} s`);
console.log(`Load average (1, 5, 15 min) at the end: ${load()}`);
console.log("\nscene          browser frames/s (frames missed)   desktop frames/s");
SCENE_NAMES.forEach((name, k) => {
  console.log(`${name.padEnd(14)} ${web.fps[k].toFixed(2).padStart(16)} ${`(${web.missed[k]})`.padStart(16)}` +
    ` ${desktop.fps[k].toFixed(1).padStart(18)}`);
});
console.log("\nprocessor time a frame, fixed clock (ms): GPU process, page's renderer");
SCENE_NAMES.forEach((name, k) => {
  console.log(`${name.padEnd(14)} frame ${String(checkedFrames[k]).padStart(4)} ` +
    `${costs[k].gpu.toFixed(1).padStart(8)} ${costs[k].renderer.toFixed(1).padStart(8)}`);
});
console.log(`\nthe upload folder (${sizes.length} files, ${sizes.reduce((a, [, s]) => a + s, 0)} bytes; ` +
  "the page loads one of the two programs):");
for (const [f, size] of sizes) console.log(`  ${f.padEnd(22)} ${(size / 1024).toFixed(1).padStart(8)} KiB`);
const withThreads = sizes.filter(([f]) => !f.startsWith("velquanta-st") && !f.startsWith("velquanta-song"));
console.log(`  ${"together, threaded".padEnd(22)} ${(withThreads.reduce((a, [, s]) => a + s, 0) / 1024).toFixed(1).padStart(8)} KiB`);
