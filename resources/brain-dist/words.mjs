// The demonstration engine's language: the user's locale, read from the environment it runs in, and the choice
// between the French and the English form of each of its own texts.
//
// Node 18 or later, standard library only.

// The locale variables in the order that decides: the application passes the user's locale as TALLYPORT_LOCALE;
// run on its own, the engine reads the C library's variables for messages, the first one set winning.
const localeVariables = ["TALLYPORT_LOCALE", "LC_ALL", "LC_MESSAGES", "LANG"];
// A runtime with no locale of its own speaks this one.
const fallbackLocale = "en-US";

// The user's locale as `env` gives it, without its encoding or modifier ("fr_FR.UTF-8@euro" is "fr_FR"). The C and
// POSIX locales choose no language, and neither does an environment that names none.
export function environmentLocale(env = process.env) {
  for (const name of localeVariables) {
    const value = env[name];
    if (typeof value !== "string" || value === "") continue;
    const tag = value.split(/[.@]/)[0];
    return tag === "" || tag === "C" || tag === "POSIX" ? fallbackLocale : tag;
  }
  return fallbackLocale;
}

// The application's rule: French when the locale, lower-cased, begins with "fr".
export function isFrench(locale) {
  return typeof locale === "string" && locale.toLowerCase().startsWith("fr");
}

// say(french, english): the form of a text in the given language.
export function speaker(french) {
  return (frenchText, englishText) => (french ? frenchText : englishText);
}

// A scenario writes a text that the engine says itself as {"$fr": "…", "$en": "…"}: it becomes the form in the
// engine's language, everywhere in the value.
export function localized(value, french) {
  if (Array.isArray(value)) return value.map((item) => localized(item, french));
  if (value && typeof value === "object") {
    const keys = Object.keys(value);
    if (keys.length === 2 && typeof value.$fr === "string" && typeof value.$en === "string") {
      return french ? value.$fr : value.$en;
    }
    return Object.fromEntries(keys.map((key) => [key, localized(value[key], french)]));
  }
  return value;
}
