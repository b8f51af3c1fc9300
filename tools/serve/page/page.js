// The what-if page of hrg serve: one case in a form built from the schema's
// input fields, grouped by the service; the result shows every output field,
// the errors next to the fields they concern and, when the engine gives one,
// the explanation of each HRG.
'use strict';

const state = {
  modes: new Map(), // the schema's mode objects by name
  health: null,
  texts: {}, // HRG to its text
  examples: [],
  mode: null,
  spell: {}, // input items of the spell by name
  spellExtras: {}, // items of a loaded case that the form does not show, sent unchanged
  rootExtras: {},
  episodes: [], // {values, extras} each
  response: null,
};

const $ = (id) => document.getElementById(id);

function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  for (const child of children.flat(Infinity)) {
    if (child !== null && child !== undefined && child !== false) node.append(child);
  }
  return node;
}

async function getJson(path) {
  const answer = await fetch(path);
  if (!answer.ok) throw new Error(`GET ${path} answered ${answer.status}`);
  return answer.json();
}

function setStatus(text, bad = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('bad', bad);
}

const isArrayField = (field) => field.Type === 'stringarray';
const isOn = (field, attribute) => field[attribute] === 'true';
const textOf = (hrg) => (hrg && state.texts[hrg.split('*')[0]]) || '';
const inputEpisodeFields = () => state.mode.InputEpisodeFields;
const inputSpellFields = () => state.mode.InputSpellFields;

// ------------------------------------------------------------ the case

function defaultValues(fields) {
  const values = {};
  for (const field of fields) {
    if (field.default === undefined) continue;
    values[field.Name] = isArrayField(field) ? [field.default] : field.default;
  }
  return values;
}

// "20220401" plus `days`, or a number plus `step`; other text stays.
function incremented(value, step, isDate) {
  if (isDate && /^\d{8}$/.test(value)) {
    const day = new Date(Date.UTC(+value.slice(0, 4), +value.slice(4, 6) - 1, +value.slice(6, 8) + step));
    return day.toISOString().slice(0, 10).replaceAll('-', '');
  }
  return /^-?\d+$/.test(value) ? String(Number(value) + step) : value;
}

// A new episode: the defaults, then what the schema says to carry over from
// the episode before it (persistOnCopy, incrementOnCopy).
function newEpisode(previous) {
  const values = defaultValues(inputEpisodeFields());
  values.Id = String(state.episodes.length + 1);
  if (!previous) return { values, extras: {} };
  for (const field of inputEpisodeFields()) {
    const old = previous.values[field.Name];
    if (old === undefined || field.Name === 'Id') continue;
    if (isOn(field, 'persistOnCopy')) {
      const limit = field.persistOnCopyLimit === undefined ? Infinity : Number(field.persistOnCopyLimit);
      values[field.Name] = Array.isArray(old) ? old.slice(0, limit) : old;
    } else if (field.incrementOnCopy !== undefined && !Array.isArray(old)) {
      values[field.Name] = incremented(old, Number(field.incrementOnCopy), isOn(field, 'date'));
    }
  }
  return { values, extras: {} };
}

function newCase() {
  state.spell = { ...defaultValues(inputSpellFields()), Id: 'case-1' };
  state.spellExtras = {};
  state.rootExtras = {};
  state.episodes = [];
  state.episodes.push(newEpisode(null));
}

// Items whose name and kind the form knows go to `values`, the others to
// `extras`, which are sent as they were.
function splitItems(items, fields, values, extras) {
  const byName = new Map(fields.map((field) => [field.Name, field]));
  for (const [name, value] of Object.entries(items)) {
    const field = byName.get(name);
    const fits = field && (isArrayField(field)
      ? Array.isArray(value) && value.every((each) => typeof each === 'string')
      : typeof value === 'string');
    (fits ? values : extras)[name] = Array.isArray(value) ? [...value] : value;
  }
}

function loadRequest(request) {
  if (!request || typeof request !== 'object' || !state.modes.has(request.Group)) {
    throw new Error('a case is a JSON object whose "Group" names a mode');
  }
  selectMode(request.Group, false);
  const { Group, Spell, ...rootExtras } = request;
  const { Episodes, ...spellItems } = Spell && typeof Spell === 'object' ? Spell : {};
  state.rootExtras = rootExtras;
  state.spell = {};
  state.spellExtras = {};
  splitItems(spellItems, inputSpellFields(), state.spell, state.spellExtras);
  state.episodes = (Array.isArray(Episodes) ? Episodes : []).map((episode) => {
    const record = { values: {}, extras: {} };
    splitItems(episode && typeof episode === 'object' ? episode : {}, inputEpisodeFields(), record.values, record.extras);
    return record;
  });
}

// Absent and empty items are not sent; blank rows at the end of a list are
// dropped.
function recordItems(fields, values) {
  const items = {};
  for (const field of fields) {
    const value = values[field.Name];
    if (value === undefined) continue;
    if (Array.isArray(value)) {
      const list = [...value];
      while (list.length > 0 && list[list.length - 1] === '') list.pop();
      items[field.Name] = list;
    } else if (value !== '') {
      items[field.Name] = value;
    }
  }
  return items;
}

function buildRequest() {
  const spell = { ...recordItems(inputSpellFields(), state.spell), ...state.spellExtras };
  spell.Episodes = state.episodes.map((episode) => ({
    ...recordItems(inputEpisodeFields(), episode.values),
    ...episode.extras,
  }));
  return { Group: state.mode.Name, Spell: spell, ...state.rootExtras };
}

// ------------------------------------------------------------ the form

function fieldName(field) {
  return el('span', { class: 'name' }, field.Name,
    isOn(field, 'required') ? el('span', { class: 'required', title: 'required' }, ' *') : null);
}

// Codes of an "uppercase" field are upper-cased as they are typed.
function typed(input, field) {
  if (!isOn(field, 'uppercase')) return;
  const { selectionStart, selectionEnd } = input;
  const upper = input.value.toUpperCase();
  if (upper === input.value) return;
  input.value = upper;
  input.setSelectionRange(selectionStart, selectionEnd);
}

function textInput(label, value, onInput) {
  const input = el('input', { type: 'text', value, 'aria-label': label, autocomplete: 'off', spellcheck: 'false' });
  input.addEventListener('input', () => onInput(input));
  return input;
}

function stringField(field, values) {
  const input = textInput(field.Name, values[field.Name] ?? '', (self) => {
    typed(self, field);
    if (self.value === '') delete values[field.Name];
    else values[field.Name] = self.value;
    changed(false);
  });
  return el('label', { class: 'field', 'data-field': field.Name }, fieldName(field), input);
}

function arrayField(field, values, scope) {
  const rows = el('div', { class: 'rows' });
  (values[field.Name] || []).forEach((value, row) => {
    const input = textInput(`${field.Name} ${row + 1}`, value, (self) => {
      typed(self, field);
      values[field.Name][row] = self.value;
      changed(false);
    });
    input.dataset.row = row;
    const remove = el('button', {
      type: 'button', class: 'small remove-row', title: `Remove ${field.Name} ${row + 1}`,
      'aria-label': `Remove ${field.Name} ${row + 1}`,
      onclick: () => { values[field.Name].splice(row, 1); changed(true); },
    }, '×');
    rows.append(el('div', { class: 'row', 'data-row': row }, el('div', { class: 'entry' }, input, remove)));
  });
  rows.append(el('button', {
    type: 'button', class: 'small add-row', title: `Add a ${field.Name}`, 'aria-label': `Add a ${field.Name}`,
    onclick: () => {
      (values[field.Name] ??= []).push('');
      changed(true);
      const inputs = document.querySelectorAll(`${scope} [data-field="${field.Name}"] input`);
      inputs[inputs.length - 1]?.focus();
    },
  }, '+'));
  return el('div', { class: 'field array', 'data-field': field.Name }, fieldName(field), rows);
}

function renderRecord(container, fields, values, extras, scope) {
  container.replaceChildren(...fields.map((field) =>
    (isArrayField(field) ? arrayField(field, values, scope) : stringField(field, values))));
  const extraNames = Object.keys(extras);
  if (extraNames.length > 0) {
    container.append(el('p', { class: 'extras' }, `Also sent as loaded: ${extraNames.join(', ')}`));
  }
}

function renderForm() {
  renderRecord($('spell').querySelector('.fields'), inputSpellFields(), state.spell, state.spellExtras, '#spell');
  const rootExtras = Object.keys(state.rootExtras);
  $('spell').querySelector('.fields').append(rootExtras.length > 0
    ? el('p', { class: 'extras' }, `Request members sent as loaded: ${rootExtras.join(', ')}`) : '');
  $('episodes').replaceChildren(...state.episodes.map((episode, index) => {
    const scope = `fieldset[data-episode="${index}"]`;
    const fields = el('div', { class: 'fields' });
    renderRecord(fields, inputEpisodeFields(), episode.values, episode.extras, scope);
    const remove = state.episodes.length > 1 ? el('button', {
      type: 'button', class: 'small remove-episode', title: `Remove episode ${index + 1}`,
      'aria-label': `Remove episode ${index + 1}`,
      onclick: () => { state.episodes.splice(index, 1); changed(true); },
    }, 'Remove') : null;
    return el('fieldset', { class: 'record episode', 'data-episode': index },
      el('legend', {}, `Episode ${index + 1}`, remove), el('div', { class: 'errors', hidden: true }), fields);
  }));
  $('add-episode').hidden = state.episodes.length >= state.mode.MaxEpisodes;
  updateJson();
}

function updateJson() {
  if (document.activeElement !== $('json')) $('json').value = JSON.stringify(buildRequest(), null, 2);
}

// After an edit: the form is drawn again when rows or episodes came or went;
// the result no longer matches the case.
function changed(structure) {
  if (structure) renderForm();
  else updateJson();
  $('result').classList.add('stale');
}

function selectMode(name, fresh = true) {
  state.mode = state.modes.get(name);
  $('mode').value = name;
  $('example').replaceChildren(...state.examples
    .map((example, index) => ({ example, index }))
    .filter(({ example }) => example.Mode === name)
    .map(({ example, index }) => el('option', { value: index }, example.Id || `example ${index + 1}`)));
  $('load-example').disabled = $('example').options.length === 0;
  if (fresh) newCase();
  state.response = null;
  $('result').hidden = true;
  $('case-errors').hidden = true;
}

// ------------------------------------------------------------ the result

function describeError(error) {
  return `${error.Message}${error.Value ? ` ('${error.Value}')` : ''}`;
}

function badge(success) {
  return el('span', { class: success ? 'badge' : 'badge bad' }, success ? 'grouped' : 'not grouped');
}

function valueCell(name, value) {
  if (value === undefined) return el('td', { class: 'absent' }, '—');
  const values = Array.isArray(value) ? value : [value];
  if (values.length === 0) return el('td', { class: 'absent' }, '(none)');
  return el('td', {}, values.map((each, index) => {
    const text = name.includes('HRG') ? textOf(each) : '';
    return [index > 0 ? ', ' : '', el('code', { title: text || null }, each), text ? ` ${text}` : ''];
  }));
}

// The members every record has, which the result shows in their own places.
const kFixedMembers = new Set(['Id', 'Success', 'Errors', 'Episodes', 'Explain', 'Line']);

// One row per output field of the schema, then one per further item the
// request asked for (ExtraSpellItems, ExtraEpisodeItems).
function outputTable(fields, record, withFields = true) {
  const listed = fields.filter((field) => field.Name !== 'Id' && field.Type !== 'errorarray').map((field) => field.Name);
  const names = withFields ? [...listed] : [];
  for (const name of Object.keys(record)) {
    if (!kFixedMembers.has(name) && !listed.includes(name)) names.push(name);
  }
  if (names.length === 0) return null;
  const rows = names.map((name) => el('tr', { 'data-output': name }, el('th', {}, name), valueCell(name, record[name])));
  return el('table', { class: 'outputs' }, el('tbody', {}, rows));
}

function errorList(errors) {
  if (!errors || errors.length === 0) return null;
  return el('ul', { class: 'result-errors' }, errors.map((error) =>
    el('li', {}, el('code', {}, `${error.Field}${error.Index ? `[${error.Index}]` : ''}`), ` ${describeError(error)}`)));
}

// An error is shown next to the input of its field (the row of its index,
// for a list), in the record it was listed under; one whose field the form
// does not show goes into that record's list of errors.
function placeError(error, scope, list) {
  const field = scope?.querySelector(`[data-field="${CSS.escape(error.Field)}"]`);
  if (!field) {
    list.push(error);
    return;
  }
  let target = field;
  if (field.classList.contains('array') && /^\d+$/.test(error.Index)) {
    target = field.querySelector(`.row[data-row="${error.Index}"]`) || field;
  }
  target.querySelectorAll('input').forEach((input) => input.classList.add('error'));
  target.append(el('p', { class: 'field-error', role: 'alert' }, describeError(error)));
}

function showErrorBox(box, errors) {
  box.hidden = errors.length === 0;
  box.replaceChildren(errorList(errors) || '');
}

function showFormErrors(response) {
  document.querySelectorAll('.field-error').forEach((node) => node.remove());
  document.querySelectorAll('input.error').forEach((node) => node.classList.remove('error'));
  const general = [];
  for (const error of response.Errors || []) placeError(error, $('spell'), general);
  showErrorBox($('case-errors'), general);
  (response.Episodes || []).forEach((episode, index) => {
    const scope = document.querySelector(`fieldset[data-episode="${index}"]`);
    if (!scope) return;
    const own = [];
    for (const error of episode.Errors || []) placeError(error, scope, own);
    showErrorBox(scope.querySelector('.errors'), own);
  });
}

function stepItem(step) {
  const { Step, Hrg, Rows, ...rest } = step;
  const items = (Array.isArray(Rows) ? Rows : []).map((row) =>
    el('li', { class: 'cited-row' }, 'row ', el('code', {}, `${row.Table}:${row.Line}`)));
  for (const [name, value] of Object.entries(rest)) {
    items.push(el('li', {}, `${name}: `, el('code', {}, typeof value === 'string' ? value : JSON.stringify(value))));
  }
  const text = textOf(Hrg);
  return el('details', { class: 'step' },
    el('summary', {}, Step || 'step', Hrg ? ' → ' : '', Hrg ? el('code', {}, Hrg) : '', text ? ` ${text}` : ''),
    el('ul', {}, items));
}

function stepList(title, steps) {
  const list = Array.isArray(steps) ? steps : [];
  return el('details', { class: 'steps' },
    el('summary', {}, `${title}: ${list.length} step${list.length === 1 ? '' : 's'}`), list.map(stepItem));
}

function showExplanation(explain) {
  const holder = $('explanation');
  holder.replaceChildren();
  if (!explain || typeof explain !== 'object') return;
  const account = el('details', { class: 'explain', id: 'explain' }, el('summary', {}, 'Why these HRGs? The steps of the grouping'));
  if (Array.isArray(explain.Spell) && explain.Spell.length > 0) account.append(stepList('Spell', explain.Spell));
  (Array.isArray(explain.Episodes) ? explain.Episodes : []).forEach((steps, index) => {
    account.append(stepList(`Episode ${index + 1}`, steps));
  });
  holder.append(account);
}

function showResult() {
  const response = state.response;
  const mode = state.mode;
  const episodes = Array.isArray(response.Episodes) ? response.Episodes : [];
  const spellHrg = mode.HideSpellOutput ? undefined : response.HRG;
  const hrg = spellHrg ?? episodes[0]?.HRG;
  $('result').hidden = false;
  $('result').classList.remove('stale');
  $('headline').replaceChildren(el('div', { class: 'headline' },
    el('span', { class: 'quiet' }, spellHrg !== undefined ? 'Spell HRG' : 'HRG'),
    el('span', { id: 'hrg', class: 'hrg', 'data-hrg': hrg ?? '' }, hrg ?? 'none'),
    el('span', { id: 'hrg-text', class: 'hrg-text' }, textOf(hrg)),
    badge(response.Success)));
  // A mode that hides its spell output still shows the items asked for.
  const spellParts = [outputTable(mode.OutputSpellFields, response, !mode.HideSpellOutput), errorList(response.Errors)];
  $('spell-result').replaceChildren(el('h3', {}, 'Spell', response.Id ? ` ${response.Id}` : ''), ...spellParts.filter(Boolean));
  $('episode-results').replaceChildren(...episodes.map((episode, index) => el('div', { class: 'episode-result', 'data-episode': index },
    el('h3', {}, `Episode ${index + 1}`, episode.Id ? ` (${episode.Id})` : '', ' ', badge(episode.Success)),
    outputTable(mode.OutputEpisodeFields, episode), errorList(episode.Errors))));
  showFormErrors(response);
  showExplanation(response.Explain);
}

async function group(event) {
  event.preventDefault();
  const path = state.health?.Explain ? 'v1/explain' : 'v1/group';
  setStatus('Grouping…');
  let answer;
  try {
    answer = await fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(buildRequest()),
    });
  } catch (error) {
    setStatus(`hrg serve cannot be reached: ${error.message}`, true);
    return;
  }
  const body = await answer.json().catch(() => null);
  if (!answer.ok || !body) {
    setStatus(body?.detail ? `${body.title}: ${body.detail}` : `the service answered ${answer.status}`, true);
    return;
  }
  setStatus('');
  state.response = body;
  showResult();
}

async function copyJson() {
  const text = JSON.stringify(buildRequest(), null, 2);
  try {
    await navigator.clipboard.writeText(text);
    setStatus('The case is on the clipboard as JSON.');
  } catch {
    $('json-panel').open = true;
    $('json').value = text;
    $('json').select();
    setStatus('Copy the JSON from the box below.');
  }
}

function useJson() {
  try {
    loadRequest(JSON.parse($('json').value));
    renderForm();
    setStatus('');
  } catch (error) {
    setStatus(`The JSON cannot be used: ${error.message}`, true);
  }
}

// ------------------------------------------------------------ start

function showProvenance() {
  const { Engine, Tables } = state.health;
  $('engine').textContent = `${Engine.Name} (${Engine.Description}), plug-in ${Engine.Version}`;
  $('tables').replaceChildren(el('span', {}, `Tables ${Tables.Directory}, prepared ${Tables.PreparedAt}. SHA-256: `,
    Tables.Files.map((file, index) => [index > 0 ? ', ' : '', el('span', { title: file.Sha256 }, `${file.File} ${file.Sha256.slice(0, 12)}…`)])));
}

async function start() {
  try {
    const [schema, health, texts, examples] = await Promise.all(
      ['v1/schema', 'v1/health', 'v1/hrg-texts', 'v1/examples'].map(getJson));
    state.health = health;
    state.texts = texts;
    state.examples = examples.Examples;
    for (const mode of schema.SpellEpisode.Modes) state.modes.set(mode.Name, mode);
    $('mode').replaceChildren(...schema.SpellEpisode.Modes.map((mode) =>
      el('option', { value: mode.Name }, `${mode.Name}: ${mode.Description}`)));
    showProvenance();
    selectMode(schema.SpellEpisode.Modes[0].Name);
    renderForm();
  } catch (error) {
    $('engine').textContent = `hrg serve cannot be reached: ${error.message}`;
    return;
  }
  $('mode').addEventListener('change', () => { selectMode($('mode').value); renderForm(); });
  $('new-case').addEventListener('click', () => { selectMode(state.mode.Name); renderForm(); });
  $('load-example').addEventListener('click', () => {
    const example = state.examples[Number($('example').value)];
    if (!example) return;
    loadRequest(example.Request);
    $('example').value = state.examples.indexOf(example);
    renderForm();
  });
  $('add-episode').addEventListener('click', () => {
    state.episodes.push(newEpisode(state.episodes[state.episodes.length - 1]));
    changed(true);
  });
  $('case-form').addEventListener('submit', group);
  $('copy-json').addEventListener('click', copyJson);
  $('load-json').addEventListener('click', useJson);
  document.body.dataset.ready = 'true';
}

start();
