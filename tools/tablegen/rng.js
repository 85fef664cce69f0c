'use strict';
// Seeded random numbers for the instrument models. Every hit draws from its
// own stream, named after the set and the hit, so that retuning one model
// leaves the numbers of all the others as they were.

function hash32(text) {
  // FNV-1a, then one splitmix round to spread the bits.
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193) >>> 0;
  }
  h = (h + 0x9e3779b9) >>> 0;
  h = Math.imul(h ^ (h >>> 16), 0x85ebca6b) >>> 0;
  h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35) >>> 0;
  return (h ^ (h >>> 16)) >>> 0;
}

class Rng {
  // sfc32 with a 32-bit seed spread over its four words.
  constructor(name, seed) {
    const s = hash32(`${seed}:${name}`);
    this.a = s;
    this.b = hash32(`b${s}`);
    this.c = hash32(`c${s}`);
    this.d = 1;
    for (let i = 0; i < 12; i++) this.next();
  }

  next() {
    const t = (((this.a + this.b) >>> 0) + this.d) >>> 0;
    this.d = (this.d + 1) >>> 0;
    this.a = this.b ^ (this.b >>> 9);
    this.b = (this.c + (this.c << 3)) >>> 0;
    this.c = ((this.c << 21) | (this.c >>> 11)) >>> 0;
    this.c = (this.c + t) >>> 0;
    return t / 4294967296;
  }

  range(lo, hi) {
    return lo + (hi - lo) * this.next();
  }

  // Log-uniform between two positive bounds.
  logRange(lo, hi) {
    return lo * Math.pow(hi / lo, this.next());
  }

  int(lo, hi) {
    return lo + Math.floor(this.next() * (hi - lo + 1));
  }

  normal() {
    const u = 1 - this.next();
    const v = this.next();
    return Math.sqrt(-2 * Math.log(u)) * Math.cos(2 * Math.PI * v);
  }

  // A multiplicative spread: exp of a normal with the given deviation.
  spread(sigma) {
    return Math.exp(sigma * this.normal());
  }

  chance(p) {
    return this.next() < p;
  }
}

module.exports = { Rng };
