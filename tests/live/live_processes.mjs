// Processes as /proc shows them, for making sure a browser left nothing.
import { readdir, readFile } from 'node:fs/promises';

async function stat_of(pid) {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    // After the name in brackets: state, parent.
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  } catch {
    return null;  // gone meanwhile
  }
}

// A process that has ended but was not yet reaped counts as gone.
export async function running(pid) {
  const stat = await stat_of(pid);
  return stat !== null && stat[0] !== 'Z';
}

// Every process below root, leaving out the subtree of exclude.
export async function descendants(root, exclude) {
  const parents = new Map();
  for (const name of await readdir('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = await stat_of(name);
    if (stat) parents.set(Number(name), Number(stat[1]));
  }
  const found = [];
  const walk = (pid) => {
    for (const [child, parent] of parents) {
      if (parent === pid && child !== exclude) { found.push(child); walk(child); }
    }
  };
  walk(root);
  return found;
}

export async function command_line(pid) {
  try {
    return (await readFile(`/proc/${pid}/cmdline`, 'utf8')).split('\0');
  } catch {
    return [];
  }
}
