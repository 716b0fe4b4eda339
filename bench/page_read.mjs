// One read of a log in an open page (web/tests/engines.mjs): the file chosen,
// the page's own measure waited for inside the page, its milliseconds returned.
// Polling the page from here instead would add work of its own to the page's
// thread while it reads (through WebDriver, most of all).
export async function timedRead(page, path) {
  await page.choose([path]);
  await page.evaluate(() => new Promise((shown) => {
    const readTime = document.getElementById('read-time');
    const check = () => readTime.dataset.ms !== undefined && shown();
    new MutationObserver(check).observe(readTime, { attributes: true });
    check();
  }));
  // From choosing the file until the frame that shows it is drawn.
  return Number(await page.evaluate(() => document.getElementById('read-time').dataset.ms));
}
