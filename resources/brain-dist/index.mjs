// Ombrix demonstration engine.
//
// It stands in for the real engine so that the application can be run and tested without it, and it shows sample
// data only. It speaks the engine's side of the link: it serves the accounts service on 127.0.0.1 behind a fresh
// random token, announces it with a `ready` frame, plays the frames of a scenario file, answers the commands the
// application admits on its standard input, and exits when its standard input closes.
//
// Node 18 or later, standard library only.
//   TALLYPORT_DEMO_SCENARIO  the scenario file (default: scenario.json beside this file): the accounts `page`, the
//                            timed `frames`, the resting `sessions` by account id, and how a `move` ends
//                            ({"outcome": "moved" or "back" (either ends a forward move moved and a bring-back
//                            back), "ordered", "handed" (with "started"), "stopped", "error" or "refused", "stepMs":
//                            the time per step}), how a sample sign-in ends (`login.outcome`), and how often the
//                            tower and agents readings are made again (`readEvery`, in ms; a minute when absent);
//                            welcome.json beside it plays a first run
//   TALLYPORT_PAGE_DIR       the folder of the web page served at "/"
//   TALLYPORT_LOCALE, LC_ALL, LC_MESSAGES, LANG
//                            the user's locale, the first one set winning, unless the scenario's page names its own:
//                            the page reports it and the engine's own texts follow it (French or English)

import { randomBytes, timingSafeEqual } from "node:crypto";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

import { createAccountsService } from "./accounts-service.mjs";
import { environmentLocale, isFrench, localized } from "./words.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const scenarioPath = process.env.TALLYPORT_DEMO_SCENARIO || join(here, "scenario.json");
const pageDirectory = process.env.TALLYPORT_PAGE_DIR || join(here, "web");
const token = randomBytes(24).toString("hex");
const marker = "@@port@@";

function note(text) {
  process.stderr.write(`demo engine: ${text}\n`);
}

// The moment the sample's times count from, taken once: a reset or a forecast says the same time on every reload.
const started = Date.now();

// Times in a scenario: "$now" is the moment the frame or the page is sent (a reading made just now); "$now+60000"
// and "$now-5000" count from the moment the engine started, so a frame sent again tells the same moments.
function timed(value, now = Date.now()) {
  if (typeof value === "string") {
    const match = /^\$now(?:([+-])(\d+))?$/.exec(value);
    if (!match) return value;
    if (!match[1]) return now;
    const offset = Number(match[2]);
    return match[1] === "-" ? started - offset : started + offset;
  }
  if (Array.isArray(value)) return value.map((item) => timed(item, now));
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, timed(item, now)]));
  }
  return value;
}

function readScenario() {
  try {
    const scenario = JSON.parse(readFileSync(scenarioPath, "utf8"));
    return {
      page: scenario.page ?? null,
      frames: Array.isArray(scenario.frames) ? scenario.frames : [],
      welcome: scenario.welcome && typeof scenario.welcome === "object" ? scenario.welcome : {},
      computers: scenario.computers && typeof scenario.computers === "object" ? scenario.computers : {},
      sessions: scenario.sessions && typeof scenario.sessions === "object" ? scenario.sessions : {},
      move: scenario.move && typeof scenario.move === "object" ? scenario.move : {},
      login: scenario.login && typeof scenario.login === "object" ? scenario.login : {},
      readEvery: Number.isFinite(scenario.readEvery) && scenario.readEvery > 0 ? scenario.readEvery : 60000,
    };
  } catch (error) {
    note(`cannot read the scenario ${scenarioPath}: ${error.message}`);
    return { page: null, frames: [], welcome: {}, sessions: {}, move: {}, login: {}, computers: {}, readEvery: 60000 };
  }
}

// The application closing our output means it is gone: end quietly instead of dying on the broken pipe.
process.stdout.on("error", () => process.exit(0));

const read = readScenario();
// One language for the whole story: the page's locale, which the user's environment gives unless the scenario fixes it.
const locale = typeof read.page?.locale === "string" ? read.page.locale : environmentLocale();
const french = isFrench(locale);
const scenario = localized(read, french);
if (scenario.page) scenario.page.locale = locale;
// The last frame of each kind as written, its times not yet made moments, so that "refresh" and the next reading say
// it again made just then and commands can change it. What happened at a moment (a clean-up) is written as that
// moment, so that saying it again does not move it.
const latest = new Map();

function send(frame) {
  if (typeof frame.kind === "string") latest.set(frame.kind, frame);
  process.stdout.write(`${marker}${JSON.stringify(timed(frame, Date.now()))}\n`);
}

// The readings a real engine keeps making: the accounts' tower and the agents' processes.
const readings = ["tower", "agents"];

function tokenMatches(given) {
  if (typeof given !== "string") return false;
  const a = Buffer.from(given);
  const b = Buffer.from(token);
  return a.length === b.length && timingSafeEqual(a, b);
}

function reply(response, status, body, type = "application/json") {
  const text = type === "application/json" ? JSON.stringify(body) : body;
  response.writeHead(status, { "content-type": `${type}; charset=utf-8`, "cache-control": "no-store" });
  response.end(text);
}

// The keep-alive service is as the scenario's first service frame tells it, up when the scenario sends none, so that
// the tower menu, the computers screen and the readiness list tell the same.
const firstService = scenario.frames.find((step) => step?.frame?.kind === "service")?.frame;

// The service's state as a service frame tells it, from the last frame sent.
function serviceFrame(up) {
  const last = latest.get("service") ?? firstService ?? { kind: "service", ask: false };
  return { ...last, kind: "service", up, installed: up || last.installed === true };
}

const accounts = createAccountsService({
  page: scenario.page,
  sessions: scenario.sessions,
  move: scenario.move,
  login: scenario.login,
  stamp: (value) => timed(value),
  french,
  // The keep-alive service starts unless a first-run scenario says it does not.
  daemonStarts: scenario.welcome.daemon === undefined || scenario.welcome.daemon === "starts",
  daemonUp: firstService ? firstService.up === true : true,
  onDaemonStarted: () => send(serviceFrame(true)),
  computers: scenario.computers,
});

// A first run: a while after the welcome starts watching, a session shows up, unless the watch ended before.
let triedTimer = null;

function watchForTried() {
  clearTimeout(triedTimer);
  const tried = scenario.welcome.tried;
  if (!tried) return;
  const after = Number.isFinite(scenario.welcome.triedAfter) ? scenario.welcome.triedAfter : 3000;
  triedTimer = setTimeout(() => {
    const onboarding = latest.get("onboarding") ?? { kind: "onboarding", show: false };
    if (onboarding.watching) send({ ...onboarding, tried });
  }, after);
}

// Any local process can reach the service, so no request may take it down: whatever goes wrong while one request
// is read is that request's fault, and it alone gets a 400.
function guarded(handler) {
  return (request, response) => {
    try {
      handler(request, response);
    } catch {
      if (response.headersSent) response.destroy();
      else reply(response, 400, { error: "The request could not be read." });
    }
  };
}

const server = createServer(guarded((request, response) => {
  const url = new URL(request.url ?? "/", "http://127.0.0.1");
  if (!tokenMatches(url.searchParams.get("t"))) {
    reply(response, 401, { error: "This request does not carry the engine's token." });
    return;
  }
  if (url.pathname === "/api/accounts" || url.pathname.startsWith("/api/accounts/")) {
    accounts(request, response, url);
    return;
  }
  if (request.method === "GET" && (url.pathname === "/" || url.pathname === "/index.html")) {
    try {
      reply(response, 200, readFileSync(join(pageDirectory, "index.html"), "utf8"), "text/html");
    } catch {
      reply(response, 404, { error: "No page here." });
    }
    return;
  }
  reply(response, 404, { error: "The demonstration engine does not offer this." });
}));

// Each admitted command changes the sample state the way the real engine would report it.
const commands = {
  refresh() {
    for (const kind of ["tower", "waiting", "agents", "service", "onboarding"]) {
      if (latest.has(kind)) send(latest.get(kind));
    }
  },
  view() {
    note("the accounts view was opened");
  },
  goodbye() {
    const agents = latest.get("agents");
    if (!agents) return;
    const leftovers = agents.leftovers;
    send({
      ...agents,
      at: "$now",
      leftovers: { processes: leftovers.kept.processes, bytes: leftovers.kept.bytes, cpu: 0, items: [], kept: leftovers.kept },
      goodbye: {
        at: Date.now(),
        stopped: leftovers.processes - leftovers.kept.processes,
        bytes: leftovers.bytes - leftovers.kept.bytes,
        refused: [],
      },
    });
  },
  // Asked for the keep-alive service: it starts when the scenario lets it, and the frame says how it stands.
  service() {
    send(serviceFrame(accounts.startDaemon()));
  },
  "service-answer on"() {
    send({ ...(latest.get("service") ?? { kind: "service", installed: false }), answer: "on", ask: false });
  },
  "service-answer later"() {
    send({ ...(latest.get("service") ?? { kind: "service", installed: false }), answer: "later", ask: false });
  },
  "onboarding-watch"() {
    const { tried, ...onboarding } = latest.get("onboarding") ?? { kind: "onboarding", show: false };
    send({ ...onboarding, watching: true });
    watchForTried();
  },
  "onboarding-rest"() {
    clearTimeout(triedTimer);
    send({ ...(latest.get("onboarding") ?? { kind: "onboarding", show: false }), watching: false });
  },
  "onboarding-answer finished"() {
    send({ ...(latest.get("onboarding") ?? { kind: "onboarding" }), answer: "finished", show: false, watching: false });
  },
  "onboarding-answer skipped"() {
    send({ ...(latest.get("onboarding") ?? { kind: "onboarding" }), answer: "skipped", show: false, watching: false });
  },
};

function answer(line) {
  const wait = /^wait-alert (0|2|5|15)$/.exec(line);
  if (wait) {
    const waiting = latest.get("waiting") ?? { kind: "waiting", at: "$now", daemon: true, sessions: [] };
    send({ ...waiting, at: "$now", alertMinutes: Number(wait[1]) });
    return;
  }
  if (Object.hasOwn(commands, line)) commands[line]();
  else note(`unknown command ${JSON.stringify(line)}`);
}

const timers = [];
let reading = null;

function shutDown() {
  for (const timer of timers) clearTimeout(timer);
  clearInterval(reading);
  clearTimeout(triedTimer);
  server.close();
  process.exit(0);
}

server.listen(0, "127.0.0.1", () => {
  const { port } = server.address();
  send({ kind: "ready", url: `http://127.0.0.1:${port}/?t=${token}` });
  for (const step of scenario.frames) {
    const after = Number.isFinite(step.after) ? step.after : 0;
    timers.push(setTimeout(() => send(step.frame), after));
  }
  reading = setInterval(() => {
    for (const kind of readings) {
      if (latest.has(kind)) send(latest.get(kind));
    }
  }, scenario.readEvery);
  const input = createInterface({ input: process.stdin });
  input.on("line", (line) => answer(line.replace(/\r$/, "")));
  input.on("close", shutDown);
});

process.on("SIGTERM", shutDown);
