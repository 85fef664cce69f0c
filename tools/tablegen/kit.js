'use strict';
// The kit's vocabulary, kept here once: the 26 parameters (ID, range,
// default, the name a host shows, the page's label and the page group that
// shows it), the seven instruments and the note map. The generator writes
// them into the engine's generated headers; the page keeps its own copies
// (PARAMS and DRUMS in core.js, the slider labels in ui.js), which a test
// holds equal to these.

const INSTRUMENTS = ['Low drum', 'Frame drum', 'Middle drum', 'Barrel drum', 'Tiny drum', 'Very small drum', 'Finger cymbals'];

// Page groups: the slider cards ('hit', 'drum', 'out'), the mod wheel, the
// stage (an instrument's place and tuning), or none (host only).
const params = [
  // id, min, max, default, host name, page label, group
  ['mute', 0, 1, 0, 'Second kind of hit', '', 'wheel'],
  ['velCurve', 0, 1, 0.5, 'Velocity curve', 'Velocity curve', 'hit'],
  ['tune', -12, 12, 0, 'Tuning', '', 'none'],
  ['bendRange', 0, 12, 2, 'Pitch bend range', 'Bend range', 'drum'],
  ['ring', 0.25, 2, 1, 'Ring time', 'Ring time', 'drum'],
  ['choke', 0, 1, 1, 'A new hit stops the last', '', 'none'],
  ['vary', 0, 1, 0.5, 'Hit to hit variation', 'Variation', 'hit'],
  ['strike', 0, 2, 1, 'Strike level', 'Strike', 'hit'],
  ['pan', -1, 1, 0, 'Pan', 'Pan', 'out'],
  ...[0, -0.17, -0.45, 0.46, 0.1, 0.17, -0.13].map((def, i) => [`dpan${i}`, -1, 1, def, `${INSTRUMENTS[i]} place`, '', 'stage']),
  ...INSTRUMENTS.map((name, i) => [`dtune${i}`, -12, 12, 0, `${name} tuning`, '', 'stage']),
  ['vol', 0, 1, 0.7, 'Volume', 'Volume', 'out'],
  ['wet', 0, 1, 0.25, 'Room', 'Room', 'out'],
  ['size', 0, 1, 0.3, 'Room size', 'Room size', 'out'],
].map(([id, min, max, def, hostName, pageLabel, group]) => ({ id, min, max, def, hostName, pageLabel, group }));

// oct: the instrument's place on the keyboard; set: the recorded instrument
// it plays; st: its size in semitones from the recording (negative is
// bigger); trim: dB; pitch: semitones from the barrel drum, for the kit
// picture only; metal: a crunch stops it whatever the choke.
const drums = [
  { oct: 1, set: 'frame', st: -7, trim: -2, pitch: -26, metal: false },
  { oct: 2, set: 'frame', st: 0, trim: 0, pitch: -19, metal: false },
  { oct: 3, set: 'barrel', st: -6, trim: -1.5, pitch: -6, metal: false },
  { oct: 4, set: 'barrel', st: 0, trim: 0, pitch: 0, metal: false },
  { oct: 5, set: 'tiny', st: 0, trim: 0, pitch: 7.4, metal: false },
  { oct: 6, set: 'tiny', st: 5, trim: -2, pitch: 12.4, metal: false },
  { oct: 7, set: 'cymbal', st: 0, trim: 0, pitch: 24, metal: true },
].map((d, i) => ({ ...d, name: INSTRUMENTS[i] }));

// The lowest note of each instrument, and the kit's top note.
const drumLo = [36, 41, 48, 53, 60, 65, 72];
const topNote = 76;

module.exports = { params, drums, drumLo, topNote };
