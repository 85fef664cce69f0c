#!/usr/bin/env node
// Writes data/demo.mid, the demo groove: eight bars at 96 beats per minute
// that play all seven instruments, move the mod wheel (open to damped hits)
// and bend the pitch. Deterministic: the file is committed and regenerated
// only when the groove changes.
'use strict';
const fs = require('fs');
const path = require('path');

const PPQ = 480;
const S16 = PPQ / 4;  // one sixteenth note

function varLen(n) {
  const bytes = [n & 0x7f];
  while ((n >>= 7) > 0) bytes.unshift((n & 0x7f) | 0x80);
  return bytes;
}

function track(events) {
  events.sort((a, b) => a.tick - b.tick || a.order - b.order);
  const out = [];
  let now = 0;
  for (const e of events) {
    out.push(...varLen(e.tick - now), ...e.bytes);
    now = e.tick;
  }
  out.push(0, 0xff, 0x2f, 0);
  return [...Buffer.from('MTrk'), ...u32(out.length), ...out];
}

function u32(n) { return [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255]; }

// Instruments' lowest notes; the black key a semitone up plays the second kind.
const LOW = 36, FRAME = 41, MID = 48, BARREL = 53, TINY = 60, SMALL = 65, CYM = 72;

let order = 0;
const notes = [];
function hit(bar, step, note, vel) {
  const tick = (bar * 16 + step) * S16;
  notes.push({ tick, order: order++, bytes: [0x99, note, vel] });
  notes.push({ tick: tick + S16 / 2, order: order++, bytes: [0x89, note, 0] });
}

for (let bar = 0; bar < 8; ++bar) {
  // Low and frame drums carry the pulse.
  hit(bar, 0, LOW, 118);
  hit(bar, 6, LOW, 84);
  hit(bar, 10, LOW + 2, 96);
  hit(bar, 4, FRAME, 104);
  hit(bar, 12, FRAME + 1, 100);  // black key: an edge stroke
  // Barrel and middle drums talk to each other.
  for (const [step, vel] of [[2, 70], [3, 52], [7, 88], [11, 64], [14, 92], [15, 60]])
    hit(bar, step, bar % 2 ? MID : BARREL, vel);
  hit(bar, 8, BARREL + 1, 110);  // a damped slap
  // Tiny drums fill the sixteenths in the second half.
  if (bar >= 4) for (let step = 1; step < 16; step += 2) hit(bar, step, step % 4 === 1 ? TINY : SMALL, 40 + ((step * 13 + bar * 7) % 60));
  // Finger cymbals ring on the first beat, crunch on the last offbeat.
  if (bar % 2 === 0) hit(bar, 0, CYM, 96);
  if (bar % 4 === 3) hit(bar, 14, CYM + 1, 90);
}

// The mod wheel sweeps from open to damped and back over bars 2 to 6.
const controls = [];
for (let i = 0; i <= 32; ++i) {
  const tick = 2 * 16 * S16 + i * 2 * S16;
  const value = Math.round(127 * Math.sin((Math.PI * i) / 32));
  controls.push({ tick, order: order++, bytes: [0xb9, 1, value] });
}
// A pitch bend dips and returns in bar 7.
for (let i = 0; i <= 16; ++i) {
  const tick = 6 * 16 * S16 + i * S16;
  const value = 8192 - Math.round(3000 * Math.sin((Math.PI * i) / 16));
  controls.push({ tick, order: order++, bytes: [0xe9, value & 0x7f, value >> 7] });
}

const tempo = [{ tick: 0, order: 0, bytes: [0xff, 0x51, 3, ...u32(625000).slice(1)] },
               { tick: 0, order: 1, bytes: [0xff, 0x03, 4, ...Buffer.from('Demo')] }];
const header = [...Buffer.from('MThd'), ...u32(6), 0, 1, 0, 3, PPQ >> 8, PPQ & 255];
const file = Buffer.from([...header, ...track(tempo), ...track(notes), ...track(controls)]);
const out = path.join(__dirname, '..', '..', 'data', 'demo.mid');
fs.writeFileSync(out, file);
console.log(`wrote ${out} (${file.length} bytes)`);
