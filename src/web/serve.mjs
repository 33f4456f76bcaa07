// Serves the browser build's folder (build-web/site) on 127.0.0.1 with the
// cross-origin isolation headers that worker threads need, and prints the
// address. A file is sent with its ETag and Last-Modified, and a browser
// that has it already is told so (304) without the file again: the page's
// workers all load the same program, and it is fetched once.
//   node src/web/serve.mjs [DIR] [PORT]    (PORT 0 takes any free port)
// Also used by the browser tests, through serve().
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".png": "image/png",
};

// The folder's file for a request path: a folder's own is its index.html.
async function fileFor(root, path) {
  let file = normalize(join(root, path));
  if (file !== root && !file.startsWith(root + sep)) return null;
  let info = await stat(file);
  if (info.isDirectory()) {
    file = join(file, "index.html");
    info = await stat(file);
  }
  return info.isFile() ? { file, info } : undefined;
}

// isolated: false leaves out the isolation headers, as a plain static host
// would; the page then runs its version without threads. requests, when
// given, gets every request's path and status, in order.
export function serve(dir, port = 0, { isolated = true, requests } = {}) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    const answer = (status, headers, body) => {
      if (requests) requests.push({ path, status });
      res.writeHead(status, headers).end(body);
    };
    let found;
    try {
      found = await fileFor(root, path);
    } catch {
      found = undefined;
    }
    if (found === null) return answer(403);
    if (!found) return answer(404);
    const { file, info } = found;
    // Revalidated on every load, so a new build is seen at once.
    const headers = {
      "Content-Type": TYPES[extname(file)] || "application/octet-stream",
      "Cache-Control": "no-cache",
      ETag: `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`,
      "Last-Modified": info.mtime.toUTCString(),
    };
    if (isolated) {
      headers["Cross-Origin-Opener-Policy"] = "same-origin";
      headers["Cross-Origin-Embedder-Policy"] = "require-corp";
    }
    const match = req.headers["if-none-match"];
    const since = Date.parse(req.headers["if-modified-since"] || "");
    const fresh = match !== undefined
      ? match.split(",").some((tag) => tag.trim() === headers.ETag)
      : since >= Math.floor(info.mtimeMs / 1000) * 1000;
    if (fresh) return answer(304, headers);
    try {
      answer(200, headers, await readFile(file));
    } catch {
      answer(404);
    }
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || "build-web/site";
  const port = Number(process.argv[3] ?? 8080);
  serve(dir, port).then(
    ({ url }) => console.log(`Velquanta is served at ${url} (Ctrl-C stops it)`),
    (e) => {
      console.error(`cannot serve ${dir} on 127.0.0.1:${port}: ${e.message}`);
      process.exit(1);
    },
  );
}
