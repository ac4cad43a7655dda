// The preset selector of the built page: the same presets as the LV2 bundle,
// chosen as host gestures, the changed mark derived from the values, and the
// combobox worked from the keyboard with its ARIA states.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { news_store_model } from './news_store_model.mjs';
import {
  launch, open_editor, close_editor, settle, deliver, take, float_hex, value_message, dial, bypass,
  save_screenshot, defaults,
} from './editor.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const symbols = ['drive', 'tone', 'heat', 'mix', 'volume', 'enabled'];

// The LV2 bundle's presets, read with serdi: label and the six values in the
// engine's sense (the enabled port inverted into bypass), in file order.
function lv2_presets() {
  const text = execFileSync(process.env.SKARROW_SERDI ?? 'serdi',
    ['-i', 'turtle', '-o', 'ntriples', process.env.SKARROW_PRESETS_TTL], { encoding: 'utf8' });
  const triples = text.trim().split('\n').map((line) => {
    const m = /^(\S+) <([^>]+)> (.+) \.$/.exec(line);
    assert.ok(m, line);
    return { s: m[1], p: m[2], o: m[3] };
  });
  const literal = (o) => /^"([^"]*)"/.exec(o)[1];
  const of = (s, p) => triples.filter((t) => t.s === s && t.p.endsWith(p)).map((t) => t.o);
  const subjects = [...new Set(triples.filter((t) => t.o === '<http://lv2plug.in/ns/ext/presets#Preset>').map((t) => t.s))];
  return subjects.map((s) => {
    const values = [];
    for (const port of of(s, '#port')) {
      const index = symbols.indexOf(literal(of(port, '#symbol')[0]));
      const value = Number(literal(of(port, '#value')[0]));
      values[index] = index === 5 ? (value > 0 ? 0 : 1) : value;
    }
    return { name: literal(of(s, '#label')[0]), values };
  });
}

const box = (editor) => editor.page.getByRole('combobox', { name: 'Preset' });
const shown = (editor) => box(editor).textContent();
const gesture_text = (index, from, to) =>
  ['b', 's', 'e'].map((kind, k) => kind + ' ' + index.toString(16) + ' ' + float_hex(k ? to : from));

async function choose(editor, name) {
  await box(editor).click();
  await editor.page.getByRole('option', { name, exact: true }).click();
  await settle(editor);
}

async function set_all(editor, values) {
  await deliver(editor, ...values.map((v, i) => value_message(i, v)));
  take(editor);
}

test('the page offers the LV2 bundle\'s presets, in order, with the same values', async () => {
  const expected = lv2_presets();
  assert.ok(expected.length >= 8 && expected.length <= 12, String(expected.length));
  assert.deepEqual(expected[0], { name: 'Default', values: defaults });
  const editor = await open_editor(browser);
  await box(editor).click();
  const names = await editor.page.getByRole('option').allTextContents();
  assert.deepEqual(names, expected.map((p) => p.name));
  await box(editor).press('Escape');
  // Chosen in turn, each brings exactly its values to the native side.
  for (const preset of [...expected.slice(1), expected[0]]) {
    await choose(editor, preset.name);
    assert.deepEqual(editor.values, preset.values.map(Math.fround), preset.name);
    assert.equal(await shown(editor), preset.name);
  }
  await close_editor(editor);
});

test('choosing a preset moves each differing parameter as one gesture, equal ones send nothing', async () => {
  const presets = lv2_presets();
  const crunch = presets.find((p) => p.name === 'Classic Crunch');
  const blend = presets.find((p) => p.name === 'Parallel Blend');
  const editor = await open_editor(browser, { values: [70, ...crunch.values.slice(1)] });
  assert.equal(await shown(editor), 'Default *');
  take(editor);

  await choose(editor, 'Classic Crunch');
  assert.deepEqual(take(editor).filter((m) => /^[bse] /.test(m)), gesture_text(0, 70, crunch.values[0]));

  // Every parameter but one differs: one gesture each, in index order.
  await deliver(editor, value_message(2, blend.values[2]));
  take(editor);
  await choose(editor, 'Parallel Blend');
  const expected = [];
  for (let i = 0; i < 6; i++) {
    if (i !== 2 && crunch.values[i] !== blend.values[i]) expected.push(...gesture_text(i, crunch.values[i], blend.values[i]));
  }
  assert.deepEqual(take(editor).filter((m) => /^[bse] /.test(m)), expected);
  assert.equal(await shown(editor), 'Parallel Blend');

  // From the bypassed state the preset switches the effect back on.
  await deliver(editor, value_message(5, 1));
  take(editor);
  await choose(editor, 'Parallel Blend');
  assert.deepEqual(take(editor), gesture_text(5, 1, 0));

  // The preset already in place: nothing at all.
  await choose(editor, 'Parallel Blend');
  assert.deepEqual(take(editor), []);
  await close_editor(editor);
});

test('a knob, automation or a restore marks the preset changed; matching values name it again', async () => {
  const presets = lv2_presets();
  const dark = presets.find((p) => p.name === 'Dark Drive');
  const editor = await open_editor(browser);
  const { page } = editor;
  assert.equal(await shown(editor), 'Default');

  // A knob, by keyboard and by drag, and back.
  await dial(editor, 0).focus();
  await page.keyboard.press('ArrowUp');
  await settle(editor);
  assert.equal(await shown(editor), 'Default *');
  await page.keyboard.press('ArrowDown');
  await settle(editor);
  assert.equal(await shown(editor), 'Default');
  await bypass(editor).click();
  await settle(editor);
  assert.equal(await shown(editor), 'Default *');
  await bypass(editor).click();
  await settle(editor);
  assert.equal(await shown(editor), 'Default');

  // Host automation.
  await deliver(editor, value_message(3, 80));
  assert.equal(await shown(editor), 'Default *');
  await deliver(editor, value_message(3, 100));
  assert.equal(await shown(editor), 'Default');

  // A restored state: six values at once, matching another preset or none.
  await set_all(editor, dark.values);
  assert.equal(await shown(editor), 'Dark Drive');
  assert.equal(await box(editor).getAttribute('aria-expanded'), 'false');
  await set_all(editor, [12, 34, 56, 78, 90, 0]);
  assert.equal(await shown(editor), 'Dark Drive *');
  await set_all(editor, defaults);
  assert.equal(await shown(editor), 'Default');

  // A chosen preset, then a change by the host.
  await choose(editor, 'Fuzz Wall');
  assert.equal(await shown(editor), 'Fuzz Wall');
  await deliver(editor, value_message(4, 87));
  assert.equal(await shown(editor), 'Fuzz Wall *');
  assert.deepEqual(editor.problems, []);
  await close_editor(editor);
});

test('the selector is a labelled combobox worked by arrows, Home, End, Enter and Escape', async () => {
  const presets = lv2_presets();
  const editor = await open_editor(browser);
  const { page } = editor;
  const combo = box(editor);
  const list = page.getByRole('listbox', { name: 'Preset', includeHidden: true });
  const active = async () => {
    const id = await combo.getAttribute('aria-activedescendant');
    return id === null ? null : page.locator('#' + id).textContent();
  };
  assert.equal(await combo.getAttribute('aria-haspopup'), 'listbox');
  assert.equal(await combo.getAttribute('aria-controls'), await list.getAttribute('id'));
  assert.equal(await combo.getAttribute('aria-expanded'), 'false');
  assert.equal(await list.isVisible(), false);

  // Reached with Tab like every other control.
  await page.keyboard.press('Tab');
  assert.equal(await combo.evaluate((e) => e === document.activeElement), true);

  const steps = [
    // key, expanded afterwards, highlighted option
    ['ArrowDown', 'true', presets[0].name],
    ['ArrowDown', 'true', presets[1].name],
    ['ArrowUp', 'true', presets[0].name],
    ['ArrowUp', 'true', presets[0].name],        // held at the first
    ['End', 'true', presets.at(-1).name],
    ['ArrowDown', 'true', presets.at(-1).name],  // held at the last
    ['Home', 'true', presets[0].name],
    ['Escape', 'false', null],
    ['End', 'true', presets.at(-1).name],        // opens at the last
    ['Escape', 'false', null],
    ['Home', 'true', presets[0].name],           // opens at the first
    ['Escape', 'false', null],
  ];
  for (const [key, expanded, highlighted] of steps) {
    await page.keyboard.press(key);
    assert.equal(await combo.getAttribute('aria-expanded'), expanded, key);
    assert.equal(await list.isVisible(), expanded === 'true', key);
    assert.equal(await active(), highlighted, key);
  }
  await settle(editor);
  assert.deepEqual(take(editor).filter((m) => /^[bse] /.test(m)), [], 'Escape chooses nothing');
  assert.equal(await shown(editor), 'Default');

  // Enter chooses the highlighted option and closes the list; focus stays.
  await page.keyboard.press('ArrowDown');
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await settle(editor);
  assert.equal(await combo.getAttribute('aria-expanded'), 'false');
  assert.equal(await shown(editor), presets[3].name);
  assert.deepEqual(editor.values, presets[3].values);
  assert.equal(await combo.evaluate((e) => e === document.activeElement), true);

  // The chosen option is the selected one; with a change none is.
  await page.keyboard.press('ArrowDown');
  assert.equal(await active(), presets[3].name, 'opens at the preset shown');
  const selected = () => page.locator('[role=option][aria-selected=true]').allTextContents();
  assert.deepEqual(await selected(), [presets[3].name]);
  await page.keyboard.press('Escape');
  await deliver(editor, value_message(0, 1));
  assert.deepEqual(await selected(), []);
  assert.equal(await page.getByRole('option', { includeHidden: true }).count(), presets.length);

  assert.deepEqual(editor.problems, []);
  await close_editor(editor);
});

test('every preset name with its changed mark fits the header beside the newer-version note', async () => {
  const store = news_store_model({ 'latest/skarrow': '00010200 {"version":"1.2.0"}' });
  const editor = await open_editor(browser, { store });
  assert.equal(await editor.page.locator('#newer').isVisible(), true);
  for (const preset of lv2_presets()) {
    await set_all(editor, preset.values);
    await deliver(editor, value_message(4, preset.values[4] + 1));
    assert.equal(await shown(editor), preset.name + ' *');
    const fit = await editor.page.evaluate(() => {
      const single_line = (e) => e.getBoundingClientRect().height < 24;
      const box = document.getElementById('preset-box');
      const bar = document.querySelector('.bar');
      return {
        name: box.scrollWidth <= box.clientWidth,
        bar: bar.scrollWidth <= bar.clientWidth,
        lines: single_line(document.getElementById('newer')) && single_line(document.querySelector('.brand .sub')),
      };
    });
    assert.deepEqual(fit, { name: true, bar: true, lines: true }, preset.name);
  }
  await close_editor(editor);
});

test('screenshot with the preset list open', async () => {
  const editor = await open_editor(browser, { values: [58, 60, 55, 100, 100, 0] });
  await box(editor).click();
  assert.equal(await editor.page.getByRole('listbox').isVisible(), true);
  const file = await save_screenshot(editor, 'editor-presets-open.png');
  const png = await readFile(file);
  assert.equal(png.readUInt32BE(16), 800);
  assert.equal(png.readUInt32BE(20), 400);
  assert.deepEqual(editor.problems, []);
  await close_editor(editor);
});
