// The accounts service of the demonstration engine.
//
// It answers every request the application makes under "/api/accounts" from one sample page state, held in memory:
// settings and account names change as the application asks, and actions that need the real engine (signing in,
// linking computers, installing things) are declined with a plain notice. Moving a conversation is played: the move
// steps through its states over time and ends as the scenario's `move` says, and a finished move updates the sample
// resting sessions. Nothing here touches the user's files, opens a browser or starts a program.
//
// Node 18 or later, standard library only. The host mounts the handler after it has checked the access token.

import { randomBytes } from "node:crypto";

import { speaker } from "./words.mjs";

const maxBodyBytes = 64 * 1024;
const accountVerbs = new Set(["read", "use", "forget", "reset-credit"]);
const declined = [
  "Le moteur de démonstration ne peut pas faire cela ; il ne montre que des données d’exemple.",
  "The demonstration engine cannot do this; it shows sample data only.",
];

class Refusal extends Error {
  constructor(status, text) {
    super(text);
    this.status = status;
  }
}

function randomTicket() {
  return randomBytes(9).toString("base64url");
}

function send(response, status, body) {
  response.writeHead(status, { "content-type": "application/json; charset=utf-8", "cache-control": "no-store" });
  response.end(JSON.stringify(body));
}

function readBody(request) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    // Past the limit the rest is read and thrown away, so that the refusal still reaches the client.
    request.on("data", (chunk) => {
      size += chunk.length;
      if (size > maxBodyBytes) {
        chunks.length = 0;
        reject(new Refusal(413, "The request body is too large."));
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => resolve(Buffer.concat(chunks).toString("utf8")));
    request.on("error", reject);
  });
}

async function readObject(request) {
  let value;
  try {
    value = JSON.parse(await readBody(request));
  } catch (error) {
    if (error instanceof Refusal) throw error;
    throw new Refusal(400, "The request body is not JSON.");
  }
  if (!value || typeof value !== "object" || Array.isArray(value)) {
    throw new Refusal(400, "The request body must be a JSON object.");
  }
  return value;
}

function text(body, key, { optional = false, nullable = false } = {}) {
  const value = body[key];
  if (typeof value === "string") return value;
  if (value === null && nullable) return null;
  if (value === undefined && optional) return undefined;
  throw new Refusal(400, `The field "${key}" is missing or not text.`);
}

function flag(body, key) {
  if (typeof body[key] !== "boolean") throw new Refusal(400, `The field "${key}" is missing or not true or false.`);
  return body[key];
}

// How a sample sign-in ends: connected, failed with or without the provider's text, a state word the application
// does not know, or refused at the start with or without a reason.
const loginOutcomes = new Set(["done", "error", "error-text", "unknown", "refused", "refused-why"]);
// A sign-in page left unopened still ends after this many polls.
const loginPolls = 4;
// An accepted installation's need goes away this long after it was accepted.
const installMs = 4000;
const installable = new Map([
  ["git", "git"],
  ["claude", "cli"],
]);

// How a played move ends, by the scenario's `move.outcome`.
const moveOutcomes = new Set(["moved", "back", "ordered", "handed", "stopped", "error", "refused"]);
const defaultStepMs = 1500;
// The linked computers a move can go to, unless the scenario's `move.machines` lists its own: one ready, one that
// would refuse the plan, one without a signed-in account, one offline.
const sampleMachines = (say) => [
  { name: "studio", status: "online", account: "Work" },
  {
    name: "lab",
    status: "online",
    account: "Personal",
    refusal: say(
      "L’arbre de travail de lab a des modifications non enregistrées.",
      "The working tree on lab has changes that are not saved.",
    ),
  },
  { name: "mini", status: "online" },
  { name: "attic", status: "offline" },
];
// Tickets are kept for the life of the engine, up to this many; the oldest go first.
const maxTickets = 64;

// The computers linked with this one: one linked both ways, one whose return connection failed, one not verified.
const sampleComputers = [
  { name: "atelier", machineId: "m-atelier", reaches: true, reached: true },
  { name: "loft", machineId: "m-loft", reaches: true, reached: false },
  { name: "annex", machineId: "m-annex", reaches: false },
];
// A link made here is offered for this many polls, then linking, then done two polls later.
const linkOfferPolls = 2;
const linkDonePolls = 4;
const linkLifeMs = 10 * 60 * 1000;
// The only links this engine takes: the ones it makes.
const linkPattern = /^ombrix-link:\/\/[A-Za-z0-9_-]{4,64}$/;

// This computer, an online one with more sessions than the screen shows at once, and an offline one. Sessions of
// the online computer cover every state word.
function sampleFleet(now) {
  const at = now - 5 * 60 * 1000;
  const here = (sid, title, state, where) => ({
    machine: "desk", here: true, kind: "claude", sid, title, where, lastActivityAt: at, state, target: `desk/${sid}`,
  });
  const away = (sid, title, state, where, kind = "codex") => ({
    machine: "studio", kind, sid, title, where, lastActivityAt: at, state, target: `studio/${sid}`,
  });
  return {
    machines: [
      { name: "desk", status: "online", here: true },
      { name: "studio", status: "online", seenAt: now },
      { name: "attic", status: "offline", seenAt: now - 3 * 60 * 60 * 1000 },
    ],
    sessions: [
      here("d-101", "Tidy the invoice export", "detached", "/home/sample/ledger"),
      here("d-102", "Sketch the search page", "stopped", "/home/sample/atlas"),
      here("d-103", "Write the release notes", "open", "/home/sample/ledger"),
      away("s-201", "Port the parser to streams", "open", "/srv/work/atlas"),
      away("s-202", "Chase the flaky upload test", "detached", "/srv/work/atlas"),
      away("s-203", "Rename the settings keys", "stopped", "/srv/work/ledger"),
      away("s-204", "Profile the nightly import", "running", "/srv/work/ledger"),
      away("s-205", "Review the onboarding copy", "app", undefined, "claude"),
      away("s-206", "Draft the migration plan", "detached", "/srv/work/atlas"),
      away("s-207", undefined, "stopped", "/srv/work/atlas"),
      { ...away("a-301", "Clean up old branches", "detached", "/srv/attic"), machine: "attic", target: "attic/a-301" },
    ],
  };
}

// The ask of a move: kind and sid, and either `to` (with an optional `cli`) or `from`, all text, nothing else.
function moveAsk(body) {
  const allowed = new Set(["kind", "sid", "to", "cli", "from"]);
  for (const key of Object.keys(body)) {
    if (!allowed.has(key)) throw new Refusal(400, `The field "${key}" is not part of a move.`);
  }
  const ask = { kind: text(body, "kind"), sid: text(body, "sid") };
  const to = text(body, "to", { optional: true });
  const from = text(body, "from", { optional: true });
  if ((to === undefined) === (from === undefined)) throw new Refusal(400, 'A move names either "to" or "from".');
  if (from !== undefined && body.cli !== undefined) throw new Refusal(400, 'A move back takes no "cli".');
  if (!ask.kind || !ask.sid || (to ?? from) === "") throw new Refusal(400, "A move needs a kind, a session and a computer.");
  return { ...ask, to, from, cli: text(body, "cli", { optional: true }) };
}

// `page` is the sample page state; `sessions` the sample resting sessions by account id; `move` how played moves
// end; `stamp` turns the page's relative times into moments when it is sent; `now` is the clock, in epoch ms;
// `french` chooses the language of the service's own texts; `daemonUp` is whether the keep-alive service runs at
// first; `daemonStarts` lets it start (a first run shows it), otherwise the start is declined; `onDaemonStarted` is
// told when a request starts it. `login.outcome` says how sample sign-ins end (see `loginOutcomes`;
// TALLYPORT_DEMO_LOGIN when not given). `computers.outdated` shows the keep-alive service as needing an update until
// it is started.
//
// The handler it returns also answers `startDaemon()` for the engine's own command: true when the service runs.
export function createAccountsService({
  page,
  sessions = {},
  move = {},
  login = {},
  stamp = (value) => value,
  now = Date.now,
  french = false,
  daemonUp = true,
  daemonStarts = false,
  onDaemonStarted = () => {},
  computers = {},
} = {}) {
  const say = speaker(french);
  const state = page ? structuredClone(page) : null;
  const asleep = structuredClone(sessions ?? {});
  const moves = new Map();
  const logins = new Map();
  const loginOutcome = loginOutcomes.has(login?.outcome)
    ? login.outcome
    : loginOutcomes.has(process.env.TALLYPORT_DEMO_LOGIN)
      ? process.env.TALLYPORT_DEMO_LOGIN
      : "done";
  // What this computer lacks besides what the sample state shows: two installable tools, and a need word the
  // application does not know.
  const toolNeeds = [{ need: "git" }, { need: "cli" }];
  const unknownNeeds = [{ need: "teleporter" }];
  const installs = new Map(); // need word -> moment its installation was accepted
  const daemon = { up: daemonUp, outdated: computers?.outdated === true };
  let linked = structuredClone(sampleComputers);
  const links = new Map(); // ticket -> link being made
  let linksMade = 0;
  const fleet = sampleFleet(now());
  let signIns = 0;
  const outcome = moveOutcomes.has(move?.outcome) ? move.outcome : "moved";
  const stepMs = Number.isFinite(move?.stepMs) && move.stepMs >= 0 ? move.stepMs : defaultStepMs;
  const machines = (Array.isArray(move?.machines) ? move.machines : sampleMachines(say))
    .filter((machine) => typeof machine?.name === "string")
    .map((machine) => ({ ...machine, status: typeof machine.status === "string" ? machine.status : "offline" }));

  // What this computer lacks, read from the same sample state the other screens show: the keep-alive service while
  // it is down, the tools until their installation has had time to finish, an account for each kind that can be
  // signed in and has none (or any account when there is none at all), a link while no computer is linked.
  function readyNeeds() {
    const missing = [];
    if (!daemon.up) missing.push({ need: "daemon" });
    for (const tool of toolNeeds) {
      if (!(installs.has(tool.need) && now() - installs.get(tool.need) >= installMs)) missing.push(tool);
    }
    const rows = state?.view?.rows ?? [];
    if (rows.length === 0) {
      missing.push({ need: "account" });
    } else {
      for (const { kind, designate } of state?.kinds ?? []) {
        if (designate && !rows.some((candidate) => candidate.kind === kind)) missing.push({ need: "account", kind });
      }
    }
    if (linked.length === 0) missing.push({ need: "link" });
    return [...missing, ...unknownNeeds];
  }

  function startDaemon() {
    if (!daemonStarts) return daemon.up;
    daemon.up = true;
    daemon.outdated = false;
    return true;
  }

  function needPage() {
    if (!state) {
      const why = say("Le moteur de démonstration n’a pas de page des comptes.", "The demonstration engine has no accounts page.");
      throw new Refusal(503, why);
    }
    return state;
  }

  function view() {
    return stamp(needPage().view);
  }

  function row(id) {
    return (needPage().view.rows ?? []).find((candidate) => candidate.id === id);
  }

  function verbReply(ok, notice) {
    return { ok, notice, view: view() };
  }

  // A conversation the fleet lists on another computer rests over there: the sessions screen offers to bring it
  // here, so the moves know it too, as one made once and kept (a move back changes it like any other).
  const restingAway = new Map(); // "kind/sid" -> resting session made from the fleet

  function restingSession(kind, sid) {
    for (const account of Object.values(asleep)) {
      const found = (account.sessions ?? []).find((session) => session.kind === kind && session.sid === sid);
      if (found) return found;
    }
    const key = `${kind}/${sid}`;
    if (!restingAway.has(key)) {
      const listed = fleet.sessions.find((session) => !session.here && session.kind === kind && session.sid === sid);
      if (!listed) return undefined;
      restingAway.set(key, {
        kind,
        sid,
        cwd: listed.where,
        title: listed.title,
        lastActivityAt: listed.lastActivityAt,
        away: { machine: listed.machine, since: listed.lastActivityAt, pending: false },
      });
    }
    return restingAway.get(key);
  }

  // The account a resting conversation belongs to, by the page's label for it.
  function restingAccount(session) {
    for (const [id, account] of Object.entries(asleep)) {
      if ((account.sessions ?? []).includes(session)) return row(id)?.label ?? id;
    }
    return undefined;
  }

  function noResting() {
    return say("Aucune conversation au repos n’a cette session.", "No resting conversation has this session.");
  }

  function notOn(machine) {
    return say(`Cette conversation n’est pas sur ${machine}.`, `This conversation is not on ${machine}.`);
  }

  // What a move would do, without doing it: a plan forward, a plan to bring the conversation back, or a refusal.
  function movePlan(query) {
    // The access token rides in the same query; the host has checked it already and it is no part of the ask.
    const ask = moveAsk(Object.fromEntries([...query.entries()].filter(([key]) => key !== "t")));
    const session = restingSession(ask.kind, ask.sid);
    if (!session) return { ok: false, why: noResting() };
    if (ask.from !== undefined) {
      if (session.away?.machine !== ask.from) return { ok: false, why: notOn(ask.from) };
      const back = { from: ask.from, live: move?.live === true };
      const account = restingAccount(session);
      if (account) back.account = account;
      return { ok: true, back };
    }
    if (session.away) {
      const away = session.away.machine;
      return {
        ok: false,
        why: say(
          `Cette conversation est sur ${away} ; ramenez-la d’abord.`,
          `This conversation is on ${away}; bring it back first.`,
        ),
      };
    }
    const machine = machines.find((candidate) => candidate.name === ask.to);
    if (!machine || machine.status !== "online") {
      return { ok: false, why: say(`${ask.to} est injoignable.`, `${ask.to} cannot be reached.`) };
    }
    if (typeof machine.account !== "string") {
      return {
        ok: false,
        why: say(`Aucun compte n’est connecté sur ${ask.to}.`, `No account is signed in on ${ask.to}.`),
        code: "no-signed-in-account",
      };
    }
    const cli = ask.cli ?? ask.kind;
    const carries = {
      transcriptBytes: 180000 + 1000 * ask.sid.length,
      files: 3,
      companions: [],
    };
    if (session.cwd) {
      carries.workspace = {
        repo: { root: session.cwd },
        branch: "main",
        base: session.cwd,
        relative: "",
        changed: 2,
        bytes: 24000,
        leaves: [],
      };
    }
    return {
      ok: true,
      plan: {
        session: { src: ask.kind, sid: ask.sid },
        to: { machine: machine.name, name: machine.name, account: machine.account, chosen: true },
        cli,
        mode: cli === ask.kind ? 0 : 2,
        why: say(
          `${machine.name} a le dossier et un compte connecté.`,
          `${machine.name} has the folder and a signed-in account.`,
        ),
        carries,
        leaves: [
          say(
            `Le terminal d’ici reste ouvert ; la conversation continue sur ${machine.name}.`,
            `The terminal here stays open; the conversation goes on on ${machine.name}.`,
          ),
        ],
        refusals: machine.refusal ? [{ code: "demo", why: String(machine.refusal) }] : [],
      },
    };
  }

  function moveSteps(ask) {
    if (Array.isArray(move?.steps)) return move.steps.map(String);
    if (ask.from !== undefined) {
      return [
        say(`Demande de la conversation à ${ask.from}…`, `Asking ${ask.from} for the conversation…`),
        say("Copie de la conversation ici…", "Copying the transcript here…"),
        say("Réouverture de la conversation…", "Reopening the conversation…"),
      ];
    }
    return [
      say("Préparation de la conversation…", "Preparing the conversation…"),
      say(`Copie de la conversation vers ${ask.to}…`, `Copying the transcript to ${ask.to}…`),
      say(`Démarrage de l’agent sur ${ask.to}…`, `Starting the agent on ${ask.to}…`),
    ];
  }

  function moveResult(ask, session) {
    const machine = ask.to ?? ask.from;
    // "moved" and "back" both say the move came through: a forward move ends moved, a bring-back ends back.
    const came = outcome === "moved" || outcome === "back";
    const result = { outcome: came ? (ask.from !== undefined ? "back" : "moved") : outcome, machine, settled: true };
    if (session.cwd) result.cwd = session.cwd;
    switch (outcome) {
      case "ordered":
        result.next = `ombrix resume ${ask.kind} ${ask.sid}`;
        break;
      case "handed":
        result.started = move?.started === true;
        if (!result.started) {
          result.startError = say(`L’agent n’a pas démarré sur ${machine}.`, `The agent did not start on ${machine}.`);
        }
        break;
      case "stopped":
        result.detail = say(
          "Le déplacement a été interrompu avant la copie de la conversation.",
          "The move was interrupted before the conversation was copied.",
        );
        break;
    }
    return result;
  }

  // A finished move changes where its conversation rests: away on the destination, or back here.
  function settle(entry) {
    if (entry.settled) return;
    entry.settled = true;
    const { ask, session, final } = entry;
    if (final.phase !== "done") return;
    const result = final.result;
    if (result.outcome === "back") {
      delete session.away;
    } else if (result.outcome !== "stopped" && !(result.outcome === "handed" && !result.started)) {
      session.away = { machine: result.machine, since: now(), pending: result.outcome === "ordered" };
    }
  }

  // The state of a move at this moment: one more step every `stepMs`, then its end.
  function moveState(entry) {
    const shown = Math.floor((now() - entry.startedAt) / Math.max(stepMs, 1)) + 1;
    if (stepMs > 0 && shown <= entry.steps.length) {
      return { phase: "running", steps: entry.steps.slice(0, shown) };
    }
    settle(entry);
    return entry.final;
  }

  function settleAll() {
    for (const entry of moves.values()) moveState(entry);
  }

  function startMove(body) {
    const ask = moveAsk(body);
    const other = ask.to ?? ask.from;
    if (outcome === "refused") {
      return { ok: false, why: move?.why ?? say(`${other} a refusé le déplacement.`, `${other} refused the move.`) };
    }
    const session = restingSession(ask.kind, ask.sid);
    if (!session) return { ok: false, why: noResting() };
    if (ask.from !== undefined && session.away?.machine !== ask.from) return { ok: false, why: notOn(ask.from) };
    const steps = moveSteps(ask);
    const final =
      outcome === "error"
        ? {
            phase: "error",
            steps,
            text:
              move?.text ??
              say(`${other} n’a pas pu prendre la conversation.`, `${other} could not take the conversation.`),
          }
        : { phase: "done", steps, result: moveResult(ask, session) };
    const ticket = `move-${randomTicket()}`;
    const entry = { ask, session, steps, final, startedAt: now(), settled: false };
    moves.set(ticket, entry);
    while (moves.size > maxTickets) moves.delete(moves.keys().next().value);
    return { ok: true, ticket, state: moveState(entry) };
  }

  const reads = {
    "/api/accounts": () => stamp(needPage()),
    "/api/accounts/sessions": () => {
      settleAll();
      return stamp({ at: "$now", folders: Object.keys(asleep).length, byAccount: asleep, failures: [] });
    },
    "/api/accounts/login": (query) => pollLogin(query.get("id") ?? ""),
    "/api/accounts/machines": (query) => ({
      machines: machines.map(({ name, status }) => ({ name, status })),
      pulled: query.get("pull") === "1",
    }),
    "/api/accounts/move-plan": movePlan,
    "/api/accounts/move": (query) => {
      const entry = moves.get(query.get("id") ?? "");
      return entry ? moveState(entry) : null;
    },
    "/api/accounts/computers": () => ({ daemon: { ...daemon }, computers: linked }),
    "/api/accounts/link": (query) => pollLink(query.get("id") ?? ""),
    "/api/accounts/fleet": (query) => fleetView(query.get("pull") === "1"),
    "/api/accounts/ready": () => ({ missing: readyNeeds() }),
  };

  const posts = {
    "/api/accounts/refresh": () => ({ view: view() }),
    "/api/accounts/rename": (body) => {
      const account = row(text(body, "id"));
      const label = text(body, "label").trim();
      if (!account) return verbReply(false, say("Compte introuvable.", "No such account."));
      if (label) account.name = label;
      else delete account.name;
      const said = label ? say(`Renommé en ${label}.`, `Renamed to ${label}.`) : say("Nom retiré.", "Name removed.");
      return verbReply(true, said);
    },
    "/api/accounts/switch": (body) => {
      text(body, "kind");
      text(body, "to");
      return verbReply(false, say(...declined));
    },
    "/api/accounts/control": (body) => {
      text(body, "kind");
      text(body, "verb");
      return verbReply(false, say(...declined));
    },
    "/api/accounts/privacy": (body) => {
      needPage().emailsHidden = flag(body, "hidden");
      return { emailsHidden: state.emailsHidden };
    },
    "/api/accounts/sounds": (body) => {
      needPage().sounds = flag(body, "on");
      return { sounds: state.sounds };
    },
    "/api/accounts/notify": (body) => {
      needPage().notifyOnce = flag(body, "on");
      return { notifyOnce: state.notifyOnce };
    },
    "/api/accounts/kind-filter": (body) => {
      const kind = text(body, "kind", { nullable: true });
      if (kind) needPage().kindFilter = kind;
      else delete needPage().kindFilter;
      return kind ? { kindFilter: kind } : {};
    },
    "/api/accounts/priority-project": (body) => {
      const cwd = text(body, "cwd", { nullable: true });
      if (cwd) needPage().priorityProject = cwd;
      else delete needPage().priorityProject;
      return cwd ? { priorityProject: cwd } : {};
    },
    "/api/accounts/rotate": (body) => {
      const page = needPage();
      page.rotation = { ...(page.rotation ?? {}), [text(body, "kind")]: flag(body, "on") };
      return { rotation: page.rotation };
    },
    "/api/accounts/install-cli": () => ({
      ok: false,
      cli: needPage().cli ?? { state: "absent", path: "" },
      cliCommand: state.cliCommand ?? "ombrix",
    }),
    "/api/accounts/login": startLogin,
    "/api/accounts/login/cancel": (body) => (logins.delete(text(body, "ticket")), {}),
    "/api/accounts/open-url": (body) => {
      // Nothing is opened: the sign-in whose page it is counts as done by the user.
      const url = text(body, "url");
      for (const entry of logins.values()) if (entry.state.ticket?.url === url) entry.opened = true;
      return {};
    },
    "/api/accounts/open-terminal": (body) => (text(body, "kind"), {}),
    "/api/accounts/move": startMove,
    "/api/accounts/link": startLink,
    "/api/accounts/link/cancel": (body) => {
      const entry = links.get(text(body, "ticket"));
      if (entry && pendingLink(entry.state)) entry.state = { phase: "stopped" };
      return {};
    },
    "/api/accounts/computer/forget": (body) => {
      // Computers are forgotten by name, every one of that name.
      const name = text(body, "name");
      const kept = linked.filter((computer) => computer.name !== name);
      if (kept.length === linked.length) {
        const notice = say(`Aucun ordinateur nommé ${name} n’est relié.`, `No computer named ${name} is linked.`);
        return { ok: false, notice };
      }
      linked = kept;
      return { ok: true, notice: say(`${name} est oublié.`, `${name} is forgotten.`) };
    },
    "/api/accounts/daemon/start": () => {
      const wasUp = daemon.up;
      if (!startDaemon()) return { ok: false, notice: say(...declined) };
      if (!wasUp) onDaemonStarted();
      return {
        ok: true,
        notice: say(
          "Le service qui garde vos sessions en vie est actif et à jour.",
          "The keep-alive service is on and up to date.",
        ),
      };
    },
    // Opening a session needs a terminal, which this engine never starts: it says so, as the other actions do.
    "/api/accounts/fleet/open": (body) => {
      const session = fleet.sessions.find((candidate) => candidate.target === text(body, "target"));
      text(body, "terminal", { optional: true });
      if (!session) throw new Refusal(404, say("Session introuvable.", "No such session."));
      throw new Refusal(409, say(...declined));
    },
    "/api/accounts/fleet/close": (body) => {
      const session = fleet.sessions.find((candidate) => candidate.target === text(body, "target"));
      if (!session) return { ok: false, notice: say("Session introuvable.", "No such session.") };
      if (session.state !== "detached") {
        return {
          ok: false,
          notice: say("Cette session ne tourne pas en arrière-plan.", "This session is not running in the background."),
        };
      }
      session.state = "stopped";
      return {
        ok: true,
        notice: say(
          "La session est arrêtée ; sa conversation est conservée.",
          "The session is stopped; its conversation is kept.",
        ),
      };
    },
    "/api/accounts/ready/install": (body) => {
      const what = text(body, "what");
      text(body, "terminal", { optional: true });
      const need = installable.get(what);
      if (!need) throw new Refusal(400, "Nothing of that name can be installed.");
      if (!installs.has(need)) installs.set(need, now());
      return {
        ok: true,
        notice: say(
          "Installation lancée ; terminez-la dans la fenêtre ouverte.",
          "Installation started; finish it in the window that opened.",
        ),
      };
    },
  };

  function startLogin(body) {
    const kind = text(body, "kind");
    const name = text(body, "name");
    const how = text(body, "how");
    if (loginOutcome === "refused") return { ok: false };
    if (loginOutcome === "refused-why") {
      return {
        ok: false,
        why: say("Le fournisseur d’exemple n’accepte pas de connexion.", "The sample provider is not taking sign-ins."),
      };
    }
    const descriptor = (needPage().kinds ?? []).find((candidate) => candidate.kind === kind);
    if (!descriptor?.designate) {
      const why = say("Ce service ne peut pas être connecté ici.", "This service cannot be signed in here.");
      return { ok: false, why };
    }
    const ticket = `login-${randomTicket()}`;
    const methods = descriptor.login ?? [];
    let first;
    if (how === "device" && methods.includes("device-code")) {
      first = {
        phase: "ticket",
        ticket: { code: "WXYZ-4821", url: `https://sign-in.example/device?t=${ticket}`, expiresAt: now() + 600000 },
      };
    } else if (methods.includes("url") || methods.includes("device-code")) {
      first = { phase: "ticket", ticket: { url: `https://sign-in.example/authorize?t=${ticket}` } };
    } else {
      first = { phase: "waiting", command: `${state.cliCommand ?? "ombrix"} login ${kind}` };
    }
    logins.set(ticket, { kind, name, state: first, polls: 0, opened: false, settled: null });
    while (logins.size > maxTickets) logins.delete(logins.keys().next().value);
    return { ok: true, ticket, state: first };
  }

  function pollLogin(ticket) {
    const entry = logins.get(ticket);
    if (!entry) return null;
    if (entry.settled) return entry.settled;
    entry.polls += 1;
    if (!entry.opened && entry.polls < loginPolls) return entry.state;
    entry.settled = settleLogin(entry);
    return entry.settled;
  }

  function settleLogin(entry) {
    if (loginOutcome === "error") return { phase: "error" };
    if (loginOutcome === "error-text") {
      return {
        phase: "error",
        text: say("Le fournisseur d’exemple a refusé la connexion.", "The sample provider turned the sign-in down."),
      };
    }
    if (loginOutcome === "unknown") return { phase: "pondering" };
    const page = needPage();
    signIns += 1;
    const model = page.view.rows.find((candidate) => candidate.kind === entry.kind) ?? page.view.rows[0];
    const id = entry.name || `${entry.kind}-new-${signIns}`;
    if (model && !row(id)) {
      const label = say("Nouvelle connexion", "New sign-in");
      const added = { ...structuredClone(model), id, kind: entry.kind, label, current: false };
      added.working = [];
      added.twins = [];
      page.view.rows.push(added);
    }
    return { phase: "done", id, who: "new.user@sample.example" };
  }

  function pendingLink(state) {
    return ["starting", "offering", "linking"].includes(state.phase);
  }

  // A link made here is offered; a link from the other computer is taken when it has the shape this engine gives.
  function startLink(body) {
    const pasted = text(body, "link", { optional: true });
    const ticket = `link-${randomTicket()}`;
    linksMade += 1;
    const name = linksMade === 1 ? "workshop" : `workshop ${linksMade}`;
    const state =
      pasted === undefined
        ? { phase: "offering", link: `ombrix-link://${randomTicket()}`, expiresAt: now() + linkLifeMs }
        : { phase: "linking" };
    const malformed = pasted !== undefined && !linkPattern.test(pasted);
    links.set(ticket, { state, polls: 0, name, malformed, offered: pasted === undefined });
    while (links.size > maxTickets) links.delete(links.keys().next().value);
    return { ok: true, ticket, state };
  }

  function pollLink(ticket) {
    const entry = links.get(ticket);
    if (!entry) return null;
    if (!pendingLink(entry.state)) return entry.state;
    entry.polls += 1;
    if (entry.malformed) {
      entry.state = {
        phase: "error",
        text: say(
          "Ce lien ne vient pas d’un ordinateur que celui-ci peut joindre.",
          "This link was not made by a computer this one can reach.",
        ),
      };
    } else if (entry.offered && entry.polls <= linkOfferPolls) {
      // still offered
    } else if (entry.polls < linkDonePolls) {
      entry.state = { phase: "linking" };
    } else {
      entry.state = { phase: "done", both: true, name: entry.name };
      linked.push({ name: entry.name, machineId: `m-${randomTicket()}`, reaches: true, reached: true });
    }
    return entry.state;
  }

  // Without pull: what the service last heard, the online computer only as its last known state. With pull: every
  // computer as it answers now.
  function fleetView(pull) {
    const machines = fleet.machines.map((machine) =>
      pull || machine.here || machine.status !== "online" ? { ...machine } : { ...machine, status: "cached" },
    );
    return { machines, sessions: structuredClone(fleet.sessions), pulled: pull };
  }

  function accountVerb(verb, body) {
    const account = row(text(body, "id"));
    if (!account) return verbReply(false, say("Compte introuvable.", "No such account."));
    if (verb === "forget") {
      state.view.rows = state.view.rows.filter((candidate) => candidate.id !== account.id);
      return verbReply(true, say("Compte oublié.", "Account forgotten."));
    }
    if (verb === "read") return verbReply(true, say("Consommation relue.", "Usage read again."));
    return verbReply(false, say(...declined));
  }

  async function answer(request, url) {
    const path = url.pathname;
    if (request.method === "GET") {
      if (!Object.hasOwn(reads, path)) throw new Refusal(Object.hasOwn(posts, path) ? 405 : 404, "Not offered here.");
      return reads[path](url.searchParams);
    }
    if (request.method !== "POST") throw new Refusal(405, "Only GET and POST are offered.");
    const verb = path.startsWith("/api/accounts/") ? path.slice("/api/accounts/".length) : "";
    if (accountVerbs.has(verb)) return accountVerb(verb, await readObject(request));
    if (!Object.hasOwn(posts, path)) throw new Refusal(Object.hasOwn(reads, path) ? 405 : 404, "Not offered here.");
    return posts[path](await readObject(request));
  }

  // Answers one request under "/api/accounts"; `url` is the request's parsed URL.
  function handle(request, response, url) {
    answer(request, url).then(
      (body) => send(response, 200, body),
      (error) => {
        if (response.headersSent) return;
        if (error instanceof Refusal) send(response, error.status, { error: error.message });
        else {
          send(response, 500, {
            error: say("Le moteur de démonstration n’a pas pu répondre.", "The demonstration engine failed to answer."),
          });
        }
      },
    );
  }

  return Object.assign(handle, { startDaemon });
}
