// Debian's Chromium, headless, through puppeteer-core, for the browser tests
// and the benchmark. VELQUANTA_CHROMIUM names the browser when it is not
// `chromium` on the PATH.
import { mkdtempSync, rmSync, accessSync, constants } from "node:fs";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";
import puppeteer from "puppeteer-core";

export function findChromium() {
  const named = process.env.VELQUANTA_CHROMIUM;
  if (named) return named;
  for (const dir of (process.env.PATH || "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error("Chromium not found: install Debian's chromium package or set VELQUANTA_CHROMIUM");
}

// A fresh profile each time, removed when the browser closes. WebGL runs on
// SwiftShader, the software renderer that comes with Chromium.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "velquanta-chromium-"));
  const args = [
    "--headless",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-quic",
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    `--user-data-dir=${profile}`,
    "--window-size=1024,768",
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    args,
    userDataDir: profile,
    defaultViewport: { width: 1024, height: 768 },
    protocolTimeout: 600000,
  });
  browser.profile = profile;
  return browser;
}

export async function close(browser) {
  await browser.close();
  rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// Opens the page and records every page error, WebGL complaint and failed
// request on it.
export async function openPage(browser, url, beforeLoad, ...args) {
  const page = await browser.newPage();
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad, ...args);
  const problems = [];
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    const text = m.text();
    // ANGLE's performance notes are not errors; anything else WebGL says is.
    if (/GL Driver Message \(OpenGL, Performance/.test(text)) return;
    // Nor is the toolchain's notice that the GL emulation is in use, which
    // newer toolchains print from every worker thread as it loads.
    if (/^WARNING: using emscripten GL (immediate mode )?emulation\./.test(text)) return;
    if (m.type() === "error" || /WebGL|GL_INVALID|INVALID_/.test(text)) problems.push(`console ${m.type()}: ${text}`);
  });
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  await page.goto(url);
  return { page, problems };
}

export async function waitForState(page, wanted, timeoutMs) {
  await page.waitForFunction(
    (w) => {
      const s = window.velquanta && window.velquanta.state();
      if (s === "failed") throw new Error(window.velquanta.message());
      return w.includes(s);
    },
    { timeout: timeoutMs, polling: 100 },
    wanted,
  );
}
