// The page's audio object inside the plug-in. The plug-in makes the sound,
// so this only carries messages over the web view's event bridge, keeps the
// latest tick for the page to read, and turns each tick's waveform into a
// smoothed spectrum.
var VellumetAudio = (function () {
  'use strict';

  const juce = typeof window !== 'undefined' ? window.__JUCE__ : undefined;
  const backend = juce && juce.backend ? juce.backend : null;

  let stateHandler = null;
  let vizHandler = null;
  let level = 0;
  let rate = 48000;
  let wave = null;

  function emit(m) {
    if (backend) backend.emitEvent('toPlugin', m);
  }

  // The smoothed spectrum of a waveform of 2048 samples. Each page audio
  // object (this one, and the browser edition's) keeps one.
  function makeSpectrum() {
    const N = 2048;
    const re = new Float32Array(N);
    const im = new Float32Array(N);
    const win = new Float32Array(N);
    for (let i = 0; i < N; i++) win[i] = 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (N - 1));
    let spec = null;

    // Iterative radix-2 transform, in place. The twiddle factor is advanced by
    // multiplication in double precision; the arrays round to single precision.
    function transform(re, im) {
      const n = re.length;
      for (let i = 1, j = 0; i < n; i++) {
        let k = n >> 1;
        while (j & k) { j ^= k; k >>= 1; }
        j |= k;
        if (i < j) {
          let t = re[i]; re[i] = re[j]; re[j] = t;
          t = im[i]; im[i] = im[j]; im[j] = t;
        }
      }
      for (let len = 2; len <= n; len <<= 1) {
        const half = len >> 1;
        const angle = (-2 * Math.PI) / len;
        const wr = Math.cos(angle), wi = Math.sin(angle);
        for (let a = 0; a < n; a += len) {
          let ur = 1, ui = 0;
          for (let b = 0; b < half; b++) {
            const k = a + b, m = k + half;
            const tr = re[m] * ur - im[m] * ui;
            const ti = re[m] * ui + im[m] * ur;
            re[m] = re[k] - tr; im[m] = im[k] - ti;
            re[k] = re[k] + tr; im[k] = im[k] + ti;
            const nr = ur * wr - ui * wi;
            ui = ur * wi + ui * wr;
            ur = nr;
          }
        }
      }
    }

    // Each tick keeps 60 % of the old level, so the display settles rather than
    // flickers; the 1e-14 floor holds silence at -140 dB. Returns the largest
    // change of any bin, in dB.
    function update(w) {
      const len = w.length;
      for (let i = 0; i < N; i++) {
        re[i] = (i < len ? w[i] : 0) * win[i];
        im[i] = 0;
      }
      transform(re, im);
      if (!spec) spec = new Float32Array(N / 2).fill(-120);
      const scale = 4 / (N * N);
      let moved = 0;
      for (let i = 0; i < N / 2; i++) {
        const db = 10 * Math.log10((re[i] * re[i] + im[i] * im[i]) * scale + 1e-14);
        const next = 0.6 * spec[i] + 0.4 * db;
        moved = Math.max(moved, Math.abs(next - spec[i]));
        spec[i] = next;
      }
      return moved;
    }

    return { update, values: () => spec };
  }

  const spectrum = makeSpectrum();

  function sameSamples(a, b) {
    if (!a || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  function receive(m) {
    if (typeof m === 'string') {
      try { m = JSON.parse(m); } catch (e) { return; }
    }
    if (!m || typeof m !== 'object') return;
    if (m.t === 'state') {
      if (stateHandler) stateHandler(m.p);
    } else if (m.t === 'tick') {
      level = Number(m.level) || 0;
      rate = Number(m.rate) || 48000;
      if (Array.isArray(m.wave)) {
        // The page redraws when wave() hands a new array: only when the
        // samples changed, or the spectrum is still settling visibly.
        const next = Float32Array.from(m.wave);
        const moved = spectrum.update(next);
        if (!sameSamples(wave, next) || moved > 0.01) wave = next;
      }
      if (Array.isArray(m.viz) && vizHandler) vizHandler(Float32Array.from(m.viz));
    }
  }

  if (backend) backend.addEventListener('fromPlugin', receive);

  return {
    native: true,
    send(m) {
      if (m && m.t === 'p') emit({ t: 'set', k: m.k, v: m.v });
      else emit(m);
    },
    start() {
      emit({ t: 'ready' });
      return Promise.resolve();
    },
    onViz(f) { vizHandler = f; },
    onState(f) { stateHandler = f; },
    rate() { return rate; },
    level() { return level; },
    wave() { return wave; },
    spectrum() { return spectrum.values(); },
    makeSpectrum,
    started() { return true; },
    setRoom(wet, size) {
      emit({ t: 'set', k: 'wet', v: wet });
      emit({ t: 'set', k: 'size', v: size });
    },
    setVolume(v) { emit({ t: 'set', k: 'vol', v: v }); },
    copyText(txt) {
      emit({ t: 'copy', text: txt });
      return Promise.resolve();
    },
  };
})();
