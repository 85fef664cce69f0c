// The page's audio object when the page runs by itself in a browser, with no
// plug-in around it. It has the bridge's operations, but makes the sound
// itself: the script engine and the plug-in's output stage run in an audio
// worklet (vellumet-worklet.js), and the room's responses are built here, off
// the audio thread, and handed over ready to convolve. Loaded after
// bridge.js; where the plug-in's event bridge exists it keeps the bridge.

VellumetAudio = (function (bridge) {
  'use strict';

  const juce = typeof window !== 'undefined' ? window.__JUCE__ : undefined;
  if (juce && juce.backend) return bridge;

  const WORKLET = 'js/vellumet-worklet.js';
  const TICK_VIZ = 2, TICK_WAVE = 10, N = 2048;
  // Hits played while the worklet loads wait for it, up to this many.
  const WAITING = 64;

  const model = vellumetCore(VELLUMET_TABLE);
  const dsp = vellumetOutput();

  // Every value the page has set, for the worklet to start from.
  const P = {};
  for (const k of model.PARAM_KEYS) P[k] = model.PARAMS[k][2];

  let ctx = null;
  let node = null;
  let starting = null;
  let running = false;
  const waiting = [];
  let vizHandler = null;
  let level = 0;
  let rate = 48000;
  let wave = null;
  const viz = new Float32Array(model.VIZ_SIZE);
  let builtSize = -1;
  let roomTimer = 0;

  // The spectrum the page draws, made from each tick's waveform by the
  // plug-in's bridge's own code.
  const spectrum = bridge.makeSpectrum();

  function post(m, transfer) {
    if (node) node.port.postMessage(m, transfer || []);
    else if (starting && waiting.length < WAITING) waiting.push(m);
  }

  function receive(m) {
    if (!m || typeof m !== 'object') return;
    if (m.t === 'tick' && m.data instanceof Float32Array) {
      const d = m.data;
      level = d[0];
      rate = d[1];
      for (let i = 0; i < viz.length; i++) viz[i] = d[TICK_VIZ + i];
      if (!wave) wave = new Float32Array(N);
      for (let i = 0; i < N; i++) wave[i] = d[TICK_WAVE + i];
      spectrum.update(wave);
      // Back to the worklet for a later tick.
      node.port.postMessage({ t: 'buf', data: d }, [d.buffer]);
      if (vizHandler) vizHandler(viz);
    }
    // A response the worklet no longer hears ('free') is simply dropped here,
    // so that its memory is reclaimed on this side.
  }

  // The room follows `size` as the plug-in's timer does: at most one new
  // response per 33 ms, always for the latest value, and none for a move of
  // 1e-6 or less. The size is a host parameter, so single precision.
  function buildRoom() {
    const s = Math.fround(P.size);
    if (!ctx || Math.abs(s - builtSize) <= 1e-6) return;
    builtSize = s;
    const conv = dsp.roomConvolver(dsp.roomResponse(s, ctx.sampleRate));
    post({ t: 'room', conv: conv }, dsp.convolverBuffers(conv));
  }

  function scheduleRoom() {
    if (!node || roomTimer) return;
    roomTimer = setTimeout(() => {
      roomTimer = 0;
      buildRoom();
    }, 33);
  }

  function setParam(k, v) {
    if (!Object.prototype.hasOwnProperty.call(model.PARAMS, k)) return;
    const x = Number(v);
    if (!Number.isFinite(x)) return;
    P[k] = x;
    post({ t: 'p', k: k, v: x });
  }

  async function open() {
    const AC = window.AudioContext || window.webkitAudioContext;
    if (!AC || !window.AudioWorkletNode) throw new Error('this browser has no audio worklets');
    // Made inside the gesture that called start, so the browser lets it run.
    ctx = new AC({ latencyHint: 'interactive' });
    if (ctx.state !== 'running') await ctx.resume();
    await ctx.audioWorklet.addModule(WORKLET);
    node = new AudioWorkletNode(ctx, 'vellumet', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
      processorOptions: { params: Object.assign({}, P) },
    });
    node.port.onmessage = (e) => receive(e.data);
    node.connect(ctx.destination);
    rate = ctx.sampleRate;
    // As in a plug-in just prepared, the first response fades in over the
    // dry signal.
    builtSize = -1;
    buildRoom();
    for (const m of waiting) node.port.postMessage(m);
    waiting.length = 0;
    running = true;
  }

  return {
    native: false,
    send(m) {
      if (!m || typeof m !== 'object') return;
      if (m.t === 'p') setParam(m.k, m.v);
      else if (m.t === 'on' || m.t === 'bend' || m.t === 'panic') post(m);
    },
    // Starts the sound once; a failed start may be tried again.
    start() {
      if (!starting) {
        starting = open().catch((err) => {
          if (node) node.disconnect();
          if (ctx) ctx.close().catch(() => {});
          ctx = null;
          node = null;
          starting = null;
          waiting.length = 0;
          throw err;
        });
      }
      return starting;
    },
    onViz(f) { vizHandler = f; },
    // Values come from the page's own storage; no state ever arrives.
    onState() {},
    rate() { return rate; },
    level() { return level; },
    wave() { return wave; },
    spectrum() { return spectrum.values(); },
    started() { return running; },
    setRoom(wet, size) {
      const w = Number(wet), s = Number(size);
      if (Number.isFinite(w)) {
        P.wet = w;
        post({ t: 'wet', v: w });
      }
      if (Number.isFinite(s)) {
        P.size = s;
        scheduleRoom();
      }
    },
    setVolume(v) { setParam('vol', v); },
    copyText(txt) {
      if (navigator.clipboard && navigator.clipboard.writeText) return navigator.clipboard.writeText(txt);
      return Promise.reject(new Error('no clipboard'));
    },
  };
})(VellumetAudio);
