// The interface: controls and playing, the stage picture, and the displays
// and tools. Plain script over the globals of the model (vellumetCore,
// VELLUMET_TABLE) and the audio object (VellumetAudio).
(function () {
  'use strict';

  // ---------------------------------------------------------------------
  // Controls and playing
  // ---------------------------------------------------------------------

  const juce = window.__JUCE__;
  const initData = juce && juce.initialisationData;
  const IN_DAW = !!(initData && Array.isArray(initData.inDaw) && initData.inDaw[0] === true);

  const M = vellumetCore(VELLUMET_TABLE);
  const A = VellumetAudio;
  // The plug-in hands over its version; the page alone shows the one it was released with.
  const VERSION = initData && Array.isArray(initData.version) && typeof initData.version[0] === 'string'
    ? initData.version[0] : '1.0';
  const STORE = 'vellumet-settings-v1';
  const P = {};

  const $ = (id) => document.getElementById(id);
  const clamp = M.clamp;
  const isParam = (k) => Object.prototype.hasOwnProperty.call(M.PARAMS, k);
  // Half-up rounding to fixed decimals, as text.
  const fixed = (v, n) => (Math.round(v * 10 ** n) / 10 ** n).toFixed(n);
  const pct = (v) => Math.round(v * 100) + '%';
  const panText = (v, dead) => (Math.abs(v) < dead ? 'centre' : (v < 0 ? 'L ' : 'R ') + Math.round(Math.abs(v) * 100));

  const GROUPS = [
    { box: 'gHit', rows: [
      { k: 'velCurve', label: 'Velocity curve', fmt: pct, tip: 'How velocity maps to how hard, soft to hard.' },
      { k: 'strike', label: 'Strike', fmt: pct, tip: 'The level of the strike against the ring.' },
      { k: 'vary', label: 'Variation', fmt: pct, tip: 'How freely each hit is chosen among the fitted hits of about the right loudness, so repeated hits differ.' },
    ] },
    { box: 'gDrum', rows: [
      { k: 'bendRange', label: 'Bend range', fmt: (v) => fixed(v, 1) + ' st', tip: 'Pitch wheel range, in semitones.' },
      { k: 'ring', label: 'Ring time', fmt: (v) => fixed(v, 2) + 'x' },
    ] },
    { box: 'gOut', rows: [
      { k: 'pan', label: 'Pan', fmt: (v) => panText(v, 0.01) },
      { k: 'wet', label: 'Room', fmt: pct },
      // The room's decay time (seconds) for this size.
      { k: 'size', label: 'Room size', fmt: (v) => fixed(0.4 + 2.6 * v * v, 1) + ' s' },
      { k: 'vol', label: 'Volume', fmt: pct },
    ] },
  ];
  const sliders = {};

  const act = M.DRUMS.map(() => ({ v: 0, damped: false, ring: [] }));

  const KLO = 36, KHI = 76;
  const NOTE_NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
  const isBlack = (n) => NOTE_NAMES[((n % 12) + 12) % 12].length === 2;
  const keyEls = {};
  const keyTimers = {};
  const KEYMAP = 'awsedftgyhujkolp;';
  let octBase = 48;
  const held = new Set();

  let kbDown = false, kbNote = -1;
  let modDown = false, pitchDown = false;
  let started = false;
  let midiNames = [];

  const els = {
    splash: $('splash'), start: $('start'), help: $('help'), keys: $('keys'),
    keylabels: $('keylabels'), wPitch: $('wPitch'), wMod: $('wMod'), kitPic: $('kitPic'),
    spec: $('spec'), scope: $('scope'), flash: $('flash'), midi: $('midi'),
    midiDot: $('midiDot'), midiPill: $('midiPill'),
    load: $('load'), counts: $('counts'), which: $('which'),
  };

  function save() {
    try { localStorage.setItem(STORE, JSON.stringify(P)); } catch (e) { /* storage may be off */ }
  }

  function load() {
    try {
      const o = JSON.parse(localStorage.getItem(STORE) || '{}');
      return o && typeof o === 'object' ? o : {};
    } catch (e) {
      return {};
    }
  }

  function setP(k, v, quiet, fromHost) {
    if (isParam(k)) {
      const range = M.PARAMS[k];
      v = Number(v);
      if (!Number.isFinite(v)) return;
      v = clamp(v, range[0], range[1]);
    }
    P[k] = v;
    if (!fromHost) {
      if (k === 'wet' || k === 'size') A.setRoom(P.wet, P.size);
      else if (k === 'vol') A.setVolume(v);
      else A.send({ t: 'p', k: k, v: v });
    }
    const s = sliders[k];
    if (s) {
      s.input.value = String(v);
      s.val.textContent = s.fmt(v);
    }
    if (k === 'mute') showWheel(els.wMod, v);
    if (k.startsWith('dpan') || k.startsWith('dtune')) redrawStage();
    if (!quiet) save();
  }

  function play(n, v) {
    const d = M.drumFor(n);
    if (d < 0) return;
    A.send({ t: 'on', n: n, v: v });
    const a = act[d];
    a.v = Math.max(a.v, v);
    a.damped = isBlack(n) || P.mute > 0.5;
    a.ring.push({ t: 0, v: v });
    redrawStage();
    keyFlash(n);
  }

  function ensureStart() {
    if (started) return;
    started = true;
    new Promise((resolve) => resolve(A.start())).then(
      () => { els.splash.hidden = true; },
      (err) => {
        els.start.textContent = 'Audio failed: ' + err;
        started = false;
      });
  }

  function panic() {
    A.send({ t: 'panic' });
  }

  function buildSliders() {
    for (const g of GROUPS) {
      const box = $(g.box);
      for (const row of g.rows) {
        const [min, max, def] = M.PARAMS[row.k];
        const label = document.createElement('label');
        label.className = 'row';
        if (row.tip) label.title = row.tip;
        const name = document.createElement('span');
        name.textContent = row.label;
        const input = document.createElement('input');
        input.type = 'range';
        input.min = String(min);
        input.max = String(max);
        input.step = String((max - min) / 400);
        input.value = String(def);
        const val = document.createElement('span');
        val.className = 'val';
        input.addEventListener('input', () => setP(row.k, input.value));
        input.addEventListener('dblclick', () => setP(row.k, def));
        label.append(name, input, val);
        box.appendChild(label);
        sliders[row.k] = { input: input, val: val, fmt: row.fmt };
      }
    }
  }

  function buildKeys() {
    let whites = 0;
    for (let n = KLO; n <= KHI; n++) if (!isBlack(n)) whites++;
    const wpc = 100 / whites;
    let wi = 0;
    for (let n = KLO; n <= KHI; n++) {
      const d = M.DRUMS.findIndex((D) => D.lo === n);
      if (d >= 0) {
        const D = M.DRUMS[d];
        let span = 0;
        for (let m = D.lo; m <= D.hi; m++) if (!isBlack(m)) span++;
        const lab = document.createElement('div');
        lab.className = 'klab';
        lab.style.left = wi * wpc + '%';
        lab.style.width = span * wpc + '%';
        lab.textContent = D.name;
        lab.title = D.name;
        els.keylabels.appendChild(lab);
      }
      const black = isBlack(n);
      const key = document.createElement('div');
      key.className = 'key' + (black ? ' black' : '') + (d >= 0 ? ' oct' : '');
      if (black) {
        key.style.left = (wi - 0.3) * wpc + '%';
        key.style.width = 0.6 * wpc + '%';
      } else {
        key.style.left = wi * wpc + '%';
        key.style.width = wpc + '%';
        wi++;
      }
      if (!black && n % 12 === 0) {
        const name = document.createElement('i');
        name.textContent = 'C' + (Math.floor(n / 12) - 1);
        key.appendChild(name);
      }
      const kc = document.createElement('b');
      kc.className = 'kc';
      key.appendChild(kc);
      key.dataset.n = String(n);
      els.keys.appendChild(key);
      keyEls[n] = key;
    }
  }

  function labelKeys() {
    for (const n in keyEls) keyEls[n].querySelector('.kc').textContent = '';
    if (IN_DAW) return;
    for (let i = 0; i < KEYMAP.length; i++) {
      const key = keyEls[octBase + i];
      if (key) key.querySelector('.kc').textContent = KEYMAP[i].toUpperCase();
    }
  }

  function keyFlash(n) {
    const key = keyEls[n];
    if (!key) return;
    key.classList.add('down');
    clearTimeout(keyTimers[n]);
    keyTimers[n] = setTimeout(() => key.classList.remove('down'), 120);
  }

  function noteAt(e) {
    let el = document.elementFromPoint(e.clientX, e.clientY);
    while (el && el !== document.body) {
      if (el.dataset && el.dataset.n !== undefined) return Number(el.dataset.n);
      el = el.parentElement;
    }
    return -1;
  }

  // Top of the keyboard is softest, the bottom hardest.
  function velAt(e) {
    const r = els.keys.getBoundingClientRect();
    return clamp((e.clientY - r.top) / r.height, 0.08, 1);
  }

  function initKeyboard() {
    const box = els.keys;
    box.addEventListener('pointerdown', (e) => {
      const n = noteAt(e);
      if (n < 0) return;
      e.preventDefault();
      ensureStart();
      kbDown = true;
      box.setPointerCapture(e.pointerId);
      kbNote = n;
      play(n, velAt(e));
    });
    box.addEventListener('pointermove', (e) => {
      if (!kbDown) return;
      const n = noteAt(e);
      if (n >= 0 && n !== kbNote) {
        kbNote = n;
        play(n, velAt(e));
      }
    });
    const end = () => { kbDown = false; kbNote = -1; };
    box.addEventListener('pointerup', end);
    box.addEventListener('pointercancel', end);
  }

  function hideHelp() { els.help.hidden = true; }

  function initComputerKeys() {
    window.addEventListener('keydown', (e) => {
      if (IN_DAW) {
        if (e.key === 'Escape') hideHelp();
        return;
      }
      const t = e.target;
      if (t && ((t.tagName === 'INPUT' && t.type !== 'range') || t.tagName === 'TEXTAREA' || t.isContentEditable)) return;
      if (e.metaKey || e.ctrlKey || e.altKey) return;
      const c = (e.key || '').toLowerCase();
      if (c === 'escape') { hideHelp(); return; }
      if (c === 'z') { octBase = Math.max(36, octBase - 12); labelKeys(); return; }
      if (c === 'x') { octBase = Math.min(60, octBase + 12); labelKeys(); return; }
      const i = c.length === 1 ? KEYMAP.indexOf(c) : -1;
      if (i < 0 || held.has(c) || e.repeat) return;
      held.add(c);
      ensureStart();
      play(octBase + i, e.shiftKey ? 0.35 : 0.8);
      e.preventDefault();
    });
    window.addEventListener('keyup', (e) => {
      held.delete((e.key || '').toLowerCase());
    });
  }

  function showWheel(wheel, v) {
    wheel.firstChild.style.top = clamp(1 - v, 0, 1) * 88 + '%';
  }

  function wheelAt(wheel, e) {
    const r = wheel.getBoundingClientRect();
    return clamp(1 - (e.clientY - r.top - 0.06 * r.height) / (0.88 * r.height), 0, 1);
  }

  function setBend(w) {
    w = clamp(w, -1, 1);
    A.send({ t: 'bend', v: w });
    showWheel(els.wPitch, (w + 1) / 2);
  }

  function initWheels() {
    const mod = els.wMod, pitch = els.wPitch;
    mod.addEventListener('pointerdown', (e) => {
      ensureStart();
      mod.setPointerCapture(e.pointerId);
      modDown = true;
      setP('mute', wheelAt(mod, e));
    });
    mod.addEventListener('pointermove', (e) => {
      if (modDown) setP('mute', wheelAt(mod, e));
    });
    const modEnd = () => { modDown = false; };
    mod.addEventListener('pointerup', modEnd);
    mod.addEventListener('pointercancel', modEnd);

    pitch.addEventListener('pointerdown', (e) => {
      ensureStart();
      pitch.setPointerCapture(e.pointerId);
      pitchDown = true;
      setBend(2 * wheelAt(pitch, e) - 1);
    });
    pitch.addEventListener('pointermove', (e) => {
      if (pitchDown) setBend(2 * wheelAt(pitch, e) - 1);
    });
    // The pitch wheel springs back to the middle when let go.
    const pitchEnd = () => {
      if (!pitchDown) return;
      pitchDown = false;
      setBend(0);
    };
    pitch.addEventListener('pointerup', pitchEnd);
    pitch.addEventListener('pointercancel', pitchEnd);
    showWheel(pitch, 0.5);
  }

  function onMidiMessage(e) {
    const d = e.data;
    if (!d || d.length < 1) return;
    ensureStart();
    const kind = d[0] & 0xf0;
    if (kind === 0x90 && d[2] > 0) play(d[1], d[2] / 127);
    else if (kind === 0xb0) {
      if (d[1] === 1) setP('mute', d[2] / 127, true);
      else if (d[1] === 120 || d[1] === 123) panic();
    } else if (kind === 0xe0) setBend((d[2] * 128 + d[1] - 8192) / 8192);
  }

  function initMidi() {
    if (A.native) {
      els.midi.textContent = 'from the host';
      els.midiDot.classList.add('on');
      return;
    }
    if (!navigator.requestMIDIAccess) {
      els.midi.textContent = 'not available in this browser';
      return;
    }
    navigator.requestMIDIAccess().then((access) => {
      const scan = () => {
        midiNames = [];
        access.inputs.forEach((input) => {
          input.onmidimessage = onMidiMessage;
          midiNames.push(input.name);
        });
        const text = midiNames.length ? midiNames.join(', ') : 'none connected';
        els.midi.textContent = text;
        els.midiPill.title = text;
        els.midiDot.classList.toggle('on', midiNames.length > 0);
      };
      scan();
      access.onstatechange = scan;
    }, () => {
      els.midi.textContent = 'access refused';
    });
  }

  function initHelp() {
    $('helpBtn').addEventListener('click', () => { els.help.hidden = false; });
    $('helpClose').addEventListener('click', hideHelp);
    els.help.addEventListener('click', (e) => { if (e.target === els.help) hideHelp(); });
    $('panic').addEventListener('click', panic);
    els.start.addEventListener('click', ensureStart);
    // Outside the plug-in a browser lets sound start only from a gesture,
    // and the splash covers the page until then: a click anywhere on it or
    // any key starts the sound.
    if (!A.native) {
      els.splash.addEventListener('pointerdown', ensureStart);
      window.addEventListener('keydown', ensureStart);
    }
  }

  // ---------------------------------------------------------------------
  // Stage picture
  // ---------------------------------------------------------------------

  // Drawn diameters in inches and shell depth over radius, in kit order.
  // The low drum is a frame drum drawn larger; the cymbals are drawn twice
  // their size so that they can be seen.
  const INCH = [26, 18, 10, 8, 4, 3, 4.5];
  const DEPTH = [0.3, 0.26, 1.15, 1.15, 1.0, 1.0, 0];
  const TILT = 0.45;
  const BY_SIZE = INCH.map((_, i) => i).sort((a, b) => INCH[b] - INCH[a]);
  const SMALL_FIRST = BY_SIZE.slice().reverse();
  let drag = null;

  function fit(canvas) {
    const d = window.devicePixelRatio || 1;
    const r = canvas.getBoundingClientRect();
    const w = Math.round(r.width * d);
    if (canvas.width !== w) {
      canvas.width = w;
      canvas.height = Math.round(r.height * d);
    }
    return d;
  }

  // Fits a canvas to its box and clears it for a new frame.
  function clearCanvas(c) {
    const d = fit(c);
    const W = c.width, H = c.height;
    const ctx = c.getContext('2d');
    ctx.clearRect(0, 0, W, H);
    return { d, W, H, ctx };
  }

  function geom() {
    const r0 = els.kitPic.getBoundingClientRect();
    const W = r0.width, H = r0.height;
    const k = (0.3 * H) / (26 / 2);
    return M.DRUMS.map((D, i) => {
      const r = (INCH[i] / 2) * k;
      const w = D.metal ? r * 1.4 : r;
      const dep = r * DEPTH[i];
      const hh = r * TILT + dep / 2 + 6;
      const mx = W / 2 - (w + 6);
      const my = H / 2 - hh;
      const x = W / 2 + (P['dpan' + i] || 0) * mx;
      const y = H / 2 - ((P['dtune' + i] || 0) / 12) * my;
      return { i: i, r: r, w: w, dep: dep, hh: hh, mx: mx, my: my, x: x, y: y };
    });
  }

  function drawCymbal(ctx, x0, hy, r, ry, d) {
    for (const cx of [x0 - 0.4 * r, x0 + 0.4 * r]) {
      const g = ctx.createRadialGradient(cx - 0.3 * r, hy - 0.3 * ry, 0, cx, hy, r);
      g.addColorStop(0, '#fff3c4');
      g.addColorStop(0.35, '#d9a94a');
      g.addColorStop(1, '#6e4818');
      ctx.beginPath();
      ctx.ellipse(cx, hy, r, ry, 0, 0, 2 * Math.PI);
      ctx.fillStyle = g;
      ctx.fill();
      ctx.strokeStyle = 'rgba(30,18,8,0.6)';
      ctx.lineWidth = d;
      ctx.stroke();
      ctx.beginPath();
      ctx.ellipse(cx, hy, Math.max(1, 0.2 * r), Math.max(0.6, 0.2 * ry), 0, 0, 2 * Math.PI);
      ctx.fillStyle = '#3b2610';
      ctx.fill();
    }
  }

  function drawDrum(ctx, x0, hy, r, ry, dep, d) {
    const outline = 'rgba(20,12,6,0.7)';
    ctx.beginPath();
    ctx.moveTo(x0 - r, hy);
    ctx.lineTo(x0 - r, hy + dep);
    ctx.ellipse(x0, hy + dep, r, ry, 0, Math.PI, 0, true);
    ctx.lineTo(x0 + r, hy);
    ctx.closePath();
    const shell = ctx.createLinearGradient(x0 - r, 0, x0 + r, 0);
    shell.addColorStop(0, '#5b3a1e');
    shell.addColorStop(0.35, '#a87444');
    shell.addColorStop(0.6, '#8a5a32');
    shell.addColorStop(1, '#3b2512');
    ctx.fillStyle = shell;
    ctx.fill();
    ctx.strokeStyle = outline;
    ctx.lineWidth = d;
    ctx.stroke();

    const head = ctx.createRadialGradient(x0 - 0.15 * r, hy - 0.2 * ry, 0, x0, hy, r);
    head.addColorStop(0, '#f0dcb0');
    head.addColorStop(0.7, '#d4b47c');
    head.addColorStop(0.95, '#a9824a');
    head.addColorStop(1, '#5b3f22');
    ctx.beginPath();
    ctx.ellipse(x0, hy, r, ry, 0, 0, 2 * Math.PI);
    ctx.fillStyle = head;
    ctx.fill();
    ctx.stroke();
  }

  function drawKit(dt) {
    const c = els.kitPic;
    const { d, W, H, ctx } = clearCanvas(c);

    ctx.strokeStyle = '#2c231a';
    ctx.lineWidth = d;
    ctx.beginPath();
    ctx.moveTo(W / 2, 0);
    ctx.lineTo(W / 2, H);
    ctx.moveTo(0, H / 2);
    ctx.lineTo(W, H / 2);
    ctx.stroke();

    ctx.fillStyle = '#5a4a38';
    ctx.font = 11 * d + 'px system-ui, sans-serif';
    ctx.textAlign = 'left';
    ctx.fillText('L', 4 * d, H - 6 * d);
    ctx.textAlign = 'right';
    ctx.fillText('R', W - 4 * d, H - 6 * d);

    const spots = geom();
    for (const i of BY_SIZE) {
      const s = spots[i];
      const a = act[i];
      const x0 = s.x * d, r = s.r * d, dep = s.dep * d, ry = r * TILT;
      const hy = s.y * d - dep / 2;

      a.v *= Math.pow(a.damped ? 0.05 : 0.35, dt);

      if (a.v > 0.01) {
        const gw = (s.w + 10 + 14 * a.v) * d;
        const g = ctx.createRadialGradient(x0, s.y * d, 0, x0, s.y * d, gw);
        g.addColorStop(0, 'rgba(255,225,150,' + 0.45 * a.v + ')');
        g.addColorStop(1, 'rgba(255,225,150,0)');
        ctx.beginPath();
        ctx.arc(x0, s.y * d, gw, 0, 2 * Math.PI);
        ctx.fillStyle = g;
        ctx.fill();
      }

      if (M.DRUMS[i].metal) drawCymbal(ctx, x0, hy, r, ry, d);
      else drawDrum(ctx, x0, hy, r, ry, dep, d);

      // Ripples spread past the edge so that a hit on a small drum shows.
      for (const rp of a.ring) rp.t += dt;
      a.ring = a.ring.filter((rp) => rp.t < 0.55);
      for (const rp of a.ring) {
        const u = rp.t / 0.55;
        const rr = (s.w * (0.3 + 0.7 * u) + 22 * u) * d;
        const alpha = (1 - u) * (0.35 + 0.65 * rp.v);
        ctx.beginPath();
        ctx.ellipse(x0, hy, rr, rr * TILT, 0, 0, 2 * Math.PI);
        ctx.strokeStyle = 'rgba(255,240,205,' + alpha.toFixed(3) + ')';
        ctx.lineWidth = 2 * d;
        ctx.stroke();
      }

      if (drag && drag.i === i) {
        const tune = Math.round(P['dtune' + i] || 0);
        const text = M.DRUMS[i].name + '  ' + panText(P['dpan' + i] || 0, 0.02) + '  ' +
          (tune > 0 ? '+' + tune : String(tune)) + ' st';
        const above = hy - ry - 10 * d;
        ctx.fillStyle = '#e8c27a';
        ctx.font = 11 * d + 'px system-ui, sans-serif';
        ctx.textAlign = 'center';
        ctx.fillText(text, x0, above > 14 * d ? above : (s.y + s.hh) * d + 14 * d);
      }
    }
  }

  // Smallest first: those are drawn on top, so they win where drawings overlap.
  function spotAt(e) {
    const r = els.kitPic.getBoundingClientRect();
    const px = e.clientX - r.left, py = e.clientY - r.top;
    const spots = geom();
    for (const i of SMALL_FIRST) {
      const s = spots[i];
      if (Math.abs(px - s.x) <= Math.max(s.w, 9) && Math.abs(py - s.y) <= Math.max(s.hh, 9)) {
        return { s: s, px: px, py: py };
      }
    }
    return null;
  }

  function initStage() {
    const c = els.kitPic;
    c.addEventListener('pointerdown', (e) => {
      const hit = spotAt(e);
      if (!hit) return;
      const s = hit.s, i = s.i;
      ensureStart();
      c.setPointerCapture(e.pointerId);
      const vel = clamp(0.55 + (0.45 * (hit.py - s.y)) / Math.max(s.hh, 9), 0.1, 1);
      play(M.DRUMS[i].lo + (e.shiftKey ? 1 : 0), vel);
      drag = { i: i, x: hit.px, y: hit.py, pan: P['dpan' + i] || 0, tune: P['dtune' + i] || 0, moved: false };
    });
    c.addEventListener('pointermove', (e) => {
      if (!drag) {
        c.style.cursor = spotAt(e) ? 'grab' : 'default';
        return;
      }
      const r = c.getBoundingClientRect();
      const px = e.clientX - r.left, py = e.clientY - r.top;
      // A small dead zone, so that a press does not nudge the instrument.
      if (!drag.moved) {
        if (Math.abs(px - drag.x) < 4 && Math.abs(py - drag.y) < 4) return;
        drag.moved = true;
      }
      c.style.cursor = 'grabbing';
      const s = geom()[drag.i];
      setP('dpan' + drag.i, clamp(drag.pan + (px - drag.x) / s.mx, -1, 1));
      setP('dtune' + drag.i, clamp(drag.tune - ((py - drag.y) / s.my) * 12, -12, 12));
    });
    const end = () => {
      if (drag) redrawStage();  // the label goes
      drag = null;
      c.style.cursor = 'default';
    };
    c.addEventListener('pointerup', end);
    c.addEventListener('pointercancel', end);
  }

  // ---------------------------------------------------------------------
  // Display, info and tools
  // ---------------------------------------------------------------------

  let viz = null;
  let loadPeak = 0;
  let lastT = 0;
  let flashTimer = 0;

  function drawSpectrum(sp) {
    const c = els.spec;
    const { d, W, H, ctx } = clearCanvas(c);
    const xOf = (f) => (W * Math.log(f / 40)) / Math.log(400);

    ctx.strokeStyle = '#3a2f22';
    ctx.lineWidth = d;
    ctx.beginPath();
    for (const f of [100, 200, 500, 1000, 2000, 5000, 10000]) {
      ctx.moveTo(xOf(f), 0);
      ctx.lineTo(xOf(f), H);
    }
    ctx.stroke();

    const binHz = A.rate() / 2 / 1024;
    ctx.strokeStyle = '#e8c27a';
    ctx.lineWidth = 1.5 * d;
    // Round joins: a mitred join would draw a sharp peak several pixels too high.
    ctx.lineJoin = 'round';
    ctx.beginPath();
    let first = true;
    for (let i = 1; i < sp.length; i++) {
      const f = i * binHz;
      if (f < 40) continue;
      if (f > 16000) break;
      const x = xOf(f), y = H * (1 - (sp[i] + 120) / 120);
      if (first) { ctx.moveTo(x, y); first = false; } else ctx.lineTo(x, y);
    }
    ctx.stroke();
  }

  function drawWave(w) {
    const c = els.scope;
    const { d, W, H, ctx } = clearCanvas(c);
    ctx.strokeStyle = '#c9a36a';
    ctx.lineWidth = 1.5 * d;
    ctx.lineJoin = 'round';
    ctx.beginPath();
    for (let j = 0; j < w.length; j++) {
      const x = (j / w.length) * W, y = H / 2 - w[j] * H * 0.9;
      if (j === 0) ctx.moveTo(x, y); else ctx.lineTo(x, y);
    }
    ctx.stroke();
  }

  // A field is written only when its text changes: an equal text would
  // still cost the page a repaint.
  function setText(el, text) {
    if (el.textContent !== text) el.textContent = text;
  }

  function showInfo() {
    setText(els.counts, viz[0] + ' of ' + M.NV + ' hits');
    setText(els.load, Math.round(viz[3] * 100) + '% (peak ' + Math.round(loadPeak * 100) + '%)');
    const h = Math.trunc(viz[4]);
    const D = M.DRUMS[Math.trunc(viz[6])];
    const set = D && M.SETS[D.set];
    if (h >= 0 && set && h < set.hits.length) {
      setText(els.which, D.name + ', fitted hit ' + (h + 1) + ' of ' + set.hits.length +
        ' (' + (set.hits[h].open ? set.kind.a : set.kind.b) + ')');
    }
  }

  // The page draws only what has changed, in the next animation frame: the
  // stage after a hit (until its glow and ripples have passed), a drag or a
  // move; the spectrum and the waveform when a tick brings a new waveform
  // (the audio object hands a new array only then); the info fields on a
  // tick while the help is open, and when it opens; everything after a
  // resize. With nothing new no frame is asked for, and nothing is drawn.
  let frameAsked = false;
  let stageDirty = true, traceDirty = true, infoDirty = false;
  let drawnWave = null;

  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(frame);
  }

  function redrawStage() {
    stageDirty = true;
    askFrame();
  }

  function stageMoving() {
    return act.some((a) => a.v > 0.01 || a.ring.length > 0);
  }

  function frame(t) {
    frameAsked = false;
    const moving = stageMoving();
    if (stageDirty || moving) {
      const dt = lastT === 0 ? 0 : Math.min(0.1, (t - lastT) / 1000);
      drawKit(dt);
      stageDirty = false;
    }
    // Glows and ripples age with the time between frames; once calm, the
    // next hit starts the clock again.
    if (stageMoving()) {
      lastT = t || 0;
      askFrame();
    } else {
      lastT = 0;
    }
    if (infoDirty && !els.help.hidden && viz) showInfo();
    infoDirty = false;
    const w = A.wave();
    if (w && (w !== drawnWave || traceDirty)) {
      drawnWave = w;
      const sp = A.spectrum();
      if (sp) drawSpectrum(sp);
      drawWave(w);
    }
    traceDirty = false;
  }

  function onTick() {
    if (!els.help.hidden) {
      infoDirty = true;
      askFrame();
    }
    if (A.wave() !== drawnWave) askFrame();
  }

  function redrawAll() {
    stageDirty = traceDirty = infoDirty = true;
    askFrame();
  }

  window.addEventListener('resize', redrawAll);
  new MutationObserver(() => { if (!els.help.hidden) redrawAll(); })
    .observe(els.help, { attributes: true, attributeFilter: ['hidden'] });

  function flash(msg) {
    els.flash.textContent = msg;
    els.flash.classList.add('show');
    clearTimeout(flashTimer);
    flashTimer = setTimeout(() => els.flash.classList.remove('show'), 1800);
  }

  function settingsText() {
    const lines = ['Vellumet ' + VERSION];
    for (const g of GROUPS) {
      lines.push(g.rows.map((row) => row.label.toLowerCase() + ' ' + row.fmt(P[row.k])).join(' | '));
    }
    lines.push('MIDI ' + (midiNames.length ? midiNames.join(', ') : 'none') + ' | ' + A.rate() +
      ' Hz | load peak ' + Math.round(loadPeak * 100) + '%');
    lines.push('Notes: ');
    return lines.join('\n');
  }

  function copySettings() {
    const text = settingsText();
    let done;
    if (A.copyText) done = new Promise((resolve) => resolve(A.copyText(text)));
    else if (navigator.clipboard && navigator.clipboard.writeText) done = navigator.clipboard.writeText(text);
    else done = Promise.reject(new Error('no clipboard'));
    done.then(() => flash('Settings copied'), () => window.prompt('Copy these settings', text));
  }

  function revertDefaults() {
    for (const k of M.PARAM_KEYS) setP(k, M.PARAMS[k][2], true);
    save();
    flash('Defaults restored');
  }

  function initTools() {
    $('copy').addEventListener('click', copySettings);
    $('reset').addEventListener('click', revertDefaults);
  }

  // ---------------------------------------------------------------------
  // Start-up
  // ---------------------------------------------------------------------

  buildSliders();
  buildKeys();
  labelKeys();
  $('ver').textContent = VERSION;
  initKeyboard();
  initComputerKeys();
  initWheels();
  initHelp();
  initStage();
  initTools();

  const stored = A.native ? {} : load();
  for (const k of M.PARAM_KEYS) {
    const s = stored[k];
    setP(k, typeof s === 'number' && Number.isFinite(s) ? s : M.PARAMS[k][2], true, A.native);
  }
  // The page has no control for these two, so every opening pins them.
  setP('tune', 0, true);
  setP('choke', 1, true);

  initMidi();

  A.onViz((v) => {
    viz = v;
    loadPeak = Math.max(loadPeak * 0.999, v[3]);
    onTick();
  });

  if (A.native) {
    A.onState((p) => {
      if (!p || typeof p !== 'object') return;
      for (const k in p) if (isParam(k)) setP(k, p[k], true, true);
    });
    els.splash.hidden = true;
    ensureStart();
  }

  askFrame();
})();
