// When the worker's warm-up may end. A browser runs new WebAssembly with
// quickly made code first and puts properly compiled code in its place
// later, and no browser tells when: on a 2-core machine the warm-up's rounds
// ran at full speed at once in Firefox, after half a second in Chromium, and
// only after 2 to 3 s in WebKit, whose rounds took ten times as long until
// then, and whose optimizing compiler went on for 1 to 2 s more and halved
// the time of a read once done. So the warm-up goes on while its rounds
// still get faster: it ends once no half second's rounds have beaten those
// of the half second before it by a tenth, on average (a round may take
// less than the timer's millisecond), for as long as the rounds took to get
// there and STEADY_MS at least (a compiler that took that long to make the
// code faster may take as long again to finish; WebKit's rounds kept the
// pace of its quickly made code for 2 to 4 s while its optimizing compiler
// worked on, and a 2 s wait let that compiling run on into a read), and
// after MAX_MS at most.
// Slow code that kept one pace for longer than that would end it early, as a
// fixed time would.
export const WINDOW_MS = 500;
export const STEADY_MS = 4000;
export const MAX_MS = 12000;
const GAIN = 0.9; // rounds faster than this share of the last half second's are progress

export class WarmUpPace {
  constructor(started) {
    this.started = started;
    this.windowStart = started;
    this.windowTime = 0; // the rounds of the half second under way: their time
    this.windowRounds = 0; // and their number
    this.lastMean = Infinity; // the mean round of the half second before it
    this.lastGain = started; // when a half second last beat the one before it
  }

  // A round that ended at `now` and took `ms`.
  round(now, ms) {
    while (now - this.windowStart >= WINDOW_MS) {
      if (this.windowRounds > 0) {
        const mean = this.windowTime / this.windowRounds;
        if (mean < GAIN * this.lastMean) this.lastGain = this.windowStart + WINDOW_MS;
        this.lastMean = mean;
      }
      this.windowTime = 0;
      this.windowRounds = 0;
      this.windowStart += WINDOW_MS;
    }
    this.windowTime += ms;
    this.windowRounds += 1;
  }

  // Whether the warm-up may end at `now`.
  done(now) {
    const steady = Math.max(STEADY_MS, this.lastGain - this.started);
    return now - this.started >= MAX_MS || now - this.lastGain >= steady;
  }
}
