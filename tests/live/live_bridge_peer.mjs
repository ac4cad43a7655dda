// Plays the test program for live_bridge.test.mjs: opens a page through the
// bridge as the stand-in runtime does, says "loaded" once the page is up,
// then ends as told: "exit N" with status N, "crash" by a signal, "hang"
// never.
import net from 'node:net';

const [mode, code, page] = process.argv.slice(2);
const port = Number(process.env.SKARROW_STANDIN_LIVE);
const line = (items) => JSON.stringify(items) + '\n';

const browser = net.connect(port, '127.0.0.1', () => {
  browser.write(line(['browser', '1']) + line(['navigate', page, page]));
  const control = net.connect(port, '127.0.0.1', () => control.write(line(['control']) + line(['ready', '1'])));
  control.setEncoding('utf8');
  control.once('data', (reply) => {
    if (!reply.startsWith('["ok"')) { console.log('bridge:', reply); process.exit(99); }
    console.log('loaded');
    if (mode === 'exit') process.exit(Number(code));
    if (mode === 'crash') process.kill(process.pid, 'SIGKILL');
    setInterval(() => {}, 1000);
  });
});
