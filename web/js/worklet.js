// The browser edition's sound: the page's script engine and the plug-in's
// output stage, run in an audio worklet quantum by quantum. The build puts
// this after the table, model and output scripts in one module
// (vellumet-worklet.js), since a worklet module sees no page globals.
//
// Messages from the page, each acting at the start of the next quantum, as
// the plug-in applies the page's events at the start of a block:
//   { t: 'p', k, v }       a parameter, in its own range
//   { t: 'on', n, v }      a hit, velocity 0..1
//   { t: 'bend', v }       pitch bend, -1..1
//   { t: 'panic' }         every hit stops
//   { t: 'wet', v }        the room's level
//   { t: 'room', conv }    a new room response, ready to convolve
//   { t: 'buf', data }     a tick buffer handed back
// and MIDI bytes at exact sample frames, as a host plays them:
//   { at, b }              in processorOptions.midi, in time order
// To the page, every 33 ms or so:
//   { t: 'tick', data }    level, rate, 8 display values, 2048 samples
//   { t: 'free', conv }    a response no longer heard, for the page to drop

const TICK_LEVEL = 0, TICK_RATE = 1, TICK_VIZ = 2, TICK_WAVE = 10;
const WAVE = 2048;

class VellumetWorklet extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    const f = Math.fround;
    this.f = f;
    this.model = vellumetCore(VELLUMET_TABLE);
    this.out = vellumetOutput();
    const Q = this.out.QUANTUM;
    // The plug-in's engine starts from this seed.
    this.engine = new this.model.Engine(sampleRate, 7);
    const params = o.params || {};
    for (const k of this.model.PARAM_KEYS) {
      if (typeof params[k] === 'number') this.setParam(k, params[k]);
    }
    // The engine alone, for measuring it against the plug-in's engine.
    this.dryOnly = !!o.dry;
    const wet = Number.isFinite(params.wet) ? Math.max(0, Math.min(1, params.wet)) : this.model.PARAMS.wet[2];
    this.chain = new this.out.Chain(sampleRate, {
      wet: wet,
      conv: o.room || null,
      offline: !!o.offline,
    });
    this.midi = Array.isArray(o.midi) ? o.midi : [];
    this.midiNext = 0;

    this.left = new Float32Array(Q);
    this.right = new Float32Array(Q);
    this.span = [new Float32Array(Q), new Float32Array(Q)];
    this.wave = new Float32Array(WAVE);
    this.wavePos = 0;
    this.peak = 0;
    this.load = 0;
    this.viz = new Float64Array(this.model.VIZ_SIZE);
    this.tickEvery = Math.max(Q, Math.round(0.033 * sampleRate));
    this.sinceTick = 0;
    // Tick buffers go to the page and come back, so no tick makes an array.
    this.spare = [];
    for (let i = 0; i < 3; i++) this.spare.push(new Float32Array(TICK_WAVE + WAVE));
    this.tickMsg = { t: 'tick', data: null };
    this.tickXfer = [null];

    this.port.onmessage = (e) => this.receive(e.data);
  }

  // Host parameters are single precision; the engine takes them as doubles.
  setParam(k, v) {
    const x = Number(v);
    if (!Number.isFinite(x)) return;
    if (!Object.prototype.hasOwnProperty.call(this.model.PARAMS, k)) return;
    const row = this.model.PARAMS[k];
    this.engine.setParam(k, this.f(x < row[0] ? row[0] : x > row[1] ? row[1] : x));
  }

  receive(m) {
    if (!m || typeof m !== 'object') return;
    const f = this.f;
    switch (m.t) {
      case 'p': this.setParam(m.k, m.v); break;
      case 'on': this.engine.noteOn(m.n | 0, f(Number(m.v) || 0)); break;
      case 'bend': this.engine.bend(f(Math.max(-1, Math.min(1, Number(m.v) || 0)))); break;
      case 'panic': this.engine.panic(); break;
      case 'wet': if (Number.isFinite(Number(m.v))) this.chain.setWet(Math.max(0, Math.min(1, Number(m.v)))); break;
      case 'room': this.free(this.chain.offer(m.conv)); break;
      case 'buf': if (m.data instanceof Float32Array && m.data.length === TICK_WAVE + WAVE) this.spare.push(m.data); break;
      default: break;
    }
  }

  free(conv) {
    if (conv) this.port.postMessage({ t: 'free', conv: conv }, this.out.convolverBuffers(conv));
  }

  // A host's MIDI message, decoded as the plug-in decodes it.
  midiEvent(b) {
    if (!b || b.length < 3) return;
    const f = this.f;
    const status = b[0] & 0xf0, d1 = b[1], d2 = b[2];
    if (status === 0x90) {
      if (d2 > 0) this.engine.noteOn(d1, f(d2 * f(1 / 127)));
    } else if (status === 0xe0) {
      this.engine.bend(Math.max(-1, Math.min(1, (d2 * 128 + d1 - 8192) / 8192)));
    } else if (status === 0xb0) {
      if (d1 === 1) this.engine.setParam('mute', f(d2 / 127));
      else if (d1 === 120 || d1 === 123) this.engine.panic();
    }
  }

  render(from, to) {
    if (to <= from) return;
    const n = to - from;
    const a = this.span[0], b = this.span[1];
    this.engine.process(a, b, n);
    for (let i = 0; i < n; i++) {
      this.left[from + i] = a[i];
      this.right[from + i] = b[i];
    }
  }

  process(inputs, outputs) {
    const Q = this.out.QUANTUM;
    // A worklet has only the millisecond clock, and reading it makes a
    // number object, so only the quantum before each tick is timed.
    const timed = this.sinceTick + Q >= this.tickEvery;
    const start = timed ? Date.now() : 0;
    const L = this.left, R = this.right;

    // MIDI at its own sample; the engine renders in between.
    let cur = 0;
    const midi = this.midi;
    while (this.midiNext < midi.length && midi[this.midiNext].at < currentFrame + Q) {
      const ev = midi[this.midiNext++];
      const p = Math.max(0, Math.min(Q, ev.at - currentFrame));
      if (p > cur) {
        this.render(cur, p);
        cur = p;
      }
      this.midiEvent(ev.b);
    }
    this.render(cur, Q);

    // The waveform the page shows is the engine's, before the room.
    const wave = this.wave;
    let wp = this.wavePos;
    for (let i = 0; i < Q; i++) {
      wave[wp] = this.f(this.f(L[i] + R[i]) * 0.5);
      wp = (wp + 1) % WAVE;
    }
    this.wavePos = wp;

    if (!this.dryOnly) {
      this.chain.process(L, R);
      if (this.chain.retired) {
        this.free(this.chain.retired);
        this.chain.retired = null;
      }
    }

    let peak = this.peak;
    for (let i = 0; i < Q; i++) {
      const a = Math.abs(L[i]), b = Math.abs(R[i]);
      if (a > peak) peak = a;
      if (b > peak) peak = b;
    }
    this.peak = peak;

    const out = outputs[0];
    if (out && out.length > 0) {
      out[0].set(L);
      if (out.length > 1) out[1].set(R);
    }

    this.sinceTick += Q;
    if (timed) {
      // The share of the quantum's duration spent computing it, averaged
      // over about 20 ticks; whole milliseconds, right on average.
      this.load = 0.95 * this.load + 0.05 * ((Date.now() - start) / 1000) / (Q / sampleRate);
      this.sinceTick = 0;
      this.tick();
    }
    return true;
  }

  tick() {
    // The page has not handed a buffer back yet: skip this tick.
    const data = this.spare.pop();
    if (!data) return;
    data[TICK_LEVEL] = this.peak;
    this.peak = 0;
    data[TICK_RATE] = sampleRate;
    const viz = this.engine.getViz(this.viz);
    viz[3] = this.load;
    for (let i = 0; i < viz.length; i++) data[TICK_VIZ + i] = viz[i];
    const wave = this.wave, wp = this.wavePos;
    for (let i = 0; i < WAVE; i++) data[TICK_WAVE + i] = wave[(wp + i) % WAVE];
    this.tickMsg.data = data;
    this.tickXfer[0] = data.buffer;
    this.port.postMessage(this.tickMsg, this.tickXfer);
    this.tickMsg.data = null;
  }
}

registerProcessor('vellumet', VellumetWorklet);
