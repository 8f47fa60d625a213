// The accounts service of the demonstration engine.
//
// It answers every request the application makes under "/api/accounts" from one sample page state, held in memory:
// settings and account names change as the application asks, and actions that need the real engine (signing in,
// moving conversations, linking computers, installing things) are declined with a plain notice. Nothing here touches
// the user's files, opens a browser or starts a program.
//
// Node 18 or later, standard library only. The host mounts the handler after it has checked the access token.

const maxBodyBytes = 64 * 1024;
const accountVerbs = new Set(["read", "use", "forget", "reset-credit"]);
const declined = "The demonstration engine cannot do this; it shows sample data only.";

class Refusal extends Error {
  constructor(status, text) {
    super(text);
    this.status = status;
  }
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

// `page` is the sample page state; `stamp` turns the page's relative times into moments when it is sent;
// `daemonStarts` lets the keep-alive service start (a first run shows it), otherwise the start is declined.
export function createAccountsService({ page, stamp = (value) => value, daemonStarts = false } = {}) {
  const state = page ? structuredClone(page) : null;

  function needPage() {
    if (!state) throw new Refusal(503, "The demonstration engine has no accounts page.");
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

  const reads = {
    "/api/accounts": () => stamp(needPage()),
    "/api/accounts/sessions": () => stamp({ at: "$now", folders: 0, byAccount: {}, failures: [] }),
    "/api/accounts/login": () => null,
    "/api/accounts/machines": (query) => ({ machines: [], pulled: query.get("pull") === "1" }),
    "/api/accounts/move-plan": () => ({ ok: false, why: declined, code: "demo" }),
    "/api/accounts/move": () => null,
    "/api/accounts/computers": () => ({ daemon: { up: false }, computers: [] }),
    "/api/accounts/link": () => null,
    "/api/accounts/fleet": (query) => ({ machines: [], sessions: [], pulled: query.get("pull") === "1" }),
    "/api/accounts/ready": () => ({ missing: [] }),
  };

  const posts = {
    "/api/accounts/refresh": () => ({ view: view() }),
    "/api/accounts/rename": (body) => {
      const account = row(text(body, "id"));
      const label = text(body, "label").trim();
      if (!account) return verbReply(false, "No such account.");
      if (label) account.name = label;
      else delete account.name;
      return verbReply(true, label ? `Renamed to ${label}.` : "Name removed.");
    },
    "/api/accounts/switch": (body) => {
      text(body, "kind");
      text(body, "to");
      return verbReply(false, declined);
    },
    "/api/accounts/control": (body) => {
      text(body, "kind");
      text(body, "verb");
      return verbReply(false, declined);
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
    "/api/accounts/login": (body) => {
      text(body, "kind");
      return { ok: false, why: declined };
    },
    "/api/accounts/login/cancel": (body) => (text(body, "ticket"), {}),
    "/api/accounts/open-url": (body) => (text(body, "url"), {}),
    "/api/accounts/open-terminal": (body) => (text(body, "kind"), {}),
    "/api/accounts/move": (body) => {
      text(body, "kind");
      text(body, "sid");
      return { ok: false, why: declined };
    },
    "/api/accounts/link": () => ({ ok: false, why: declined }),
    "/api/accounts/link/cancel": (body) => (text(body, "ticket"), {}),
    "/api/accounts/computer/forget": (body) => ({ ok: false, notice: `No computer named ${text(body, "name")} is linked.` }),
    "/api/accounts/daemon/start": () =>
      daemonStarts ? { ok: true, notice: "The keep-alive service is on." } : { ok: false, notice: declined },
    "/api/accounts/fleet/open": (body) => (text(body, "target"), {}),
    "/api/accounts/fleet/close": (body) => (text(body, "target"), { ok: false, notice: "No such session." }),
    "/api/accounts/ready/install": (body) => (text(body, "what"), { ok: false, notice: declined }),
  };

  function accountVerb(verb, body) {
    const account = row(text(body, "id"));
    if (!account) return verbReply(false, "No such account.");
    if (verb === "forget") {
      state.view.rows = state.view.rows.filter((candidate) => candidate.id !== account.id);
      return verbReply(true, "Account forgotten.");
    }
    if (verb === "read") return verbReply(true, "Usage read again.");
    return verbReply(false, declined);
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
  return function handle(request, response, url) {
    answer(request, url).then(
      (body) => send(response, 200, body),
      (error) => {
        if (response.headersSent) return;
        if (error instanceof Refusal) send(response, error.status, { error: error.message });
        else send(response, 500, { error: "The demonstration engine failed to answer." });
      },
    );
  };
}
