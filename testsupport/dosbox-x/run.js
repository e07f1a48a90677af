// The engine of testsupport/dosbox_x_run.sh: one DOS program run in
// DOSBox-X (the npm package emulators, its JSPI build), headless in this
// node process.
//
//   node run.js PROGRAM.EXE [ARGUMENT...]
//
// DOSBox-X's drives live in memory here: the current folder is copied in
// as C: (the program's own folder as D:, this run's files as E:), and when
// the program has ended every file and folder of C: that it created,
// changed or deleted is written back to the host. Standard output comes
// from the file it was redirected to, the status from the IF ERRORLEVEL
// chain of the batch file. Status 124 when the run takes longer than
// DOSBOX_TIMEOUT seconds (default 300), 125 when the emulator or this
// script fails, each with a note on standard error.
//
// DOSBOX_X_CPU, when set, is DOSBox-X's cputype (8086, 286, 386, ...).
"use strict";

const fs = require("fs");
const path = require("path");

const kDist = path.join(__dirname, "node_modules", "emulators", "dist");
// A file of C: read whole into memory; the emulator's heap holds them all.
const kMaxFileBytes = 256 * 1024 * 1024;

// Everything the emulator says goes here, and to standard error only when
// the run fails: standard output carries the program's bytes alone.
const log = [];
for (const name of ["log", "info", "warn", "error", "debug"]) {
  console[name] = (...words) => log.push(words.join(" "));
}

class Failure extends Error {
  constructor(message, status = 125) {
    super(message);
    this.status = status;
  }
}

// The arguments as bytes: node decodes argv as UTF-8, and a DOS program's
// arguments are bytes of its code page.
function ArgumentBytes() {
  const words = fs.readFileSync("/proc/self/cmdline").toString("latin1").split("\0");
  words.pop();  // the NUL after the last word
  return words.slice(words.length - (process.argv.length - 2)).map((w) => Buffer.from(w, "latin1"));
}

// The command tail as the batch file gives it, by the rules of
// dosbox_run.sh: blanks would split an argument and < > | redirect, the
// tail holds 126 bytes after its leading blank, and % is doubled.
function CommandTail(args) {
  let tail = Buffer.alloc(0);
  for (const arg of args) {
    if (arg.length === 0 || arg.some((b) => b <= 0x20 || b === 0x7f || b === 0x3c || b === 0x3e || b === 0x7c || b === 0x22)) {
      throw new Failure(`the argument '${arg.toString("latin1")}' cannot reach a DOS program intact`);
    }
    tail = Buffer.concat([tail, Buffer.from(" "), arg]);
  }
  if (tail.length > 126) throw new Failure("the arguments exceed DOS's 126-byte command tail");
  return Buffer.from(tail.toString("latin1").replaceAll("%", "%%"), "latin1");
}

// The folder under `root` as a map from '/'-separated relative paths to
// {dir: true} or {bytes}. Host names must be UTF-8 text, which is all the
// in-memory drive holds.
function ReadTree(root) {
  const tree = new Map();
  const walk = (relative) => {
    for (const entry of fs.readdirSync(path.join(root, relative), { encoding: "buffer" })) {
      const name = entry.toString("utf8");
      if (!Buffer.from(name, "utf8").equals(entry)) {
        throw new Failure(`the name '${entry.toString("latin1")}' is no UTF-8 text, which DOSBox-X's drive in memory needs`);
      }
      const inner = relative === "" ? name : `${relative}/${name}`;
      const whole = path.join(root, inner);
      const stat = fs.statSync(whole);
      if (stat.isDirectory()) {
        tree.set(inner, { dir: true });
        walk(inner);
      } else if (!stat.isFile()) {
        throw new Failure(`${inner} is neither a file nor a folder, which DOSBox-X's drive in memory cannot hold`);
      } else if (stat.size > kMaxFileBytes) {
        throw new Failure(`${inner} is larger than the ${kMaxFileBytes} bytes a file of the drive in memory may have`);
      } else {
        let bytes;
        try {
          bytes = new Uint8Array(fs.readFileSync(whole));
        } catch (error) {
          throw new Failure(`cannot read ${inner} into DOSBox-X's drive in memory: ${error.message}`);
        }
        let readOnly = false;
        try {
          fs.accessSync(whole, fs.constants.W_OK);
        } catch {
          readOnly = true;
        }
        tree.set(inner, { bytes, readOnly });
      }
    }
  };
  walk("");
  return tree;
}

// The drive's paths after the run: '/'-separated, relative to `top`, each
// with its node (nodes set for a folder).
function Flatten(node, prefix, into) {
  for (const child of node.nodes ?? []) {
    const inner = prefix === "" ? child.name : `${prefix}/${child.name}`;
    into.set(inner, child);
    if (child.nodes !== null) Flatten(child, inner, into);
  }
  return into;
}

// A zip of empty folders only ('/'-separated, each ending in '/'), stored:
// the bundle form that the emulator extracts before it starts, and the one
// that makes a folder with no file in it.
function FolderZip(folders) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const folder of folders) {
    const name = Buffer.from(folder, "utf8");
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(10, 4);  // version needed: 1.0
    local.writeUInt16LE(0x0800, 6);  // the name is UTF-8
    local.writeUInt16LE(name.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(10, 4);
    central.writeUInt16LE(10, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(0x10, 38);  // the directory attribute
    central.writeUInt32LE(offset, 42);
    locals.push(local, name);
    centrals.push(central, name);
    offset += local.length + name.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(folders.length, 8);
  end.writeUInt16LE(folders.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return new Uint8Array(Buffer.concat([...locals, directory, end]));
}

function Find(node, name) {
  return (node.nodes ?? []).find((child) => child.name === name);
}

// A quiet machine: no sound, no network, as many cycles as the host gives.
// The serial and parallel ports are there, as dummies, so that COM1 to
// COM4 and LPT1 to LPT3 are devices, as on every DOS.
const kConfig = (cpu) => `
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=normal
cputype=${cpu}
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[joystick]
joysticktype=none
[ipx]
ipx=false
[midi]
mpuarch=none
mpu401=none
[serial]
serial1=dummy
serial2=dummy
serial3=dummy
serial4=dummy
[parallel]
parallel1=file
parallel2=file
parallel3=file
[autoexec]
mount c /home/web_user/c
mount d /home/web_user/d
mount e /home/web_user/e
call e:\\run.bat
`;

// The batch file: the read-only attribute on each file that this user may
// not write on the host (as a DOS disk shows such a file), the program
// with standard input NUL, and its status through IF ERRORLEVEL n, which
// holds for n or more: the first match from 255 down. status.txt is its
// last file. A batch file is CALLed, so that it returns here.
function Batch(name, tail, readOnly) {
  const lines = ["@echo off", "c:"];
  for (const inner of readOnly) lines.push(`attrib +r c:\\${inner.replaceAll("/", "\\").replaceAll("%", "%%")}`);
  const call = /\.bat$/i.test(name) ? "call " : "";
  const head = Buffer.from(lines.map((line) => `${line}\r\n`).join("") + `${call}d:\\${name}`, "latin1");
  const rest = [" <nul >e:\\out.txt"];
  for (let level = 255; level >= 0; --level) rest.push(`if errorlevel ${level} goto s${level}`);
  for (let level = 255; level >= 0; --level) rest.push(`:s${level}`, `echo ${level}>e:\\status.txt`, "goto end");
  rest.push(":end", "");
  return Buffer.concat([head, tail, Buffer.from(rest.join("\r\n"), "latin1")]);
}

// The host's name for a path of the drive: each part as the host had it
// (DOS ignores case; `known` maps the upper-case paths of the folder before
// the run to them), else in lower case when the program made it in upper
// case, as Linux's vfat shows short names with shortname=lower.
function HostPath(driveInner, known) {
  let host = "";
  for (const part of driveInner.split("/")) {
    const candidate = host === "" ? part : `${host}/${part}`;
    const earlier = known.get(candidate.toUpperCase());
    if (earlier !== undefined) {
      host = earlier;
    } else {
      const lower = part === part.toUpperCase() ? part.toLowerCase() : part;
      host = host === "" ? lower : `${host}/${lower}`;
    }
  }
  return host;
}

// Whatever the program did to C:, done to the host's folder: deletions
// first, the deepest first, then new folders and new or changed files.
async function WriteBack(ci, root, before) {
  const drive = Find(await ci.fsTree(), "c");
  if (drive === undefined) throw new Failure("drive C: is gone from DOSBox-X's file system");
  const known = new Map([...before.keys()].map((inner) => [inner.toUpperCase(), inner]));
  const after = new Map();
  for (const [inner, node] of Flatten(drive, "", new Map())) after.set(HostPath(inner, known), { inner, node });
  const gone = [...before.keys()].filter((inner) => {
    const now = after.get(inner);
    return now === undefined || (now.node.nodes !== null) !== (before.get(inner).dir === true);
  });
  for (const inner of gone.sort().reverse()) fs.rmSync(path.join(root, inner), { recursive: true, force: true });
  for (const [host, { inner, node }] of [...after].sort(([a], [b]) => (a < b ? -1 : 1))) {
    const whole = path.join(root, host);
    const earlier = gone.includes(host) ? undefined : before.get(host);
    if (node.nodes !== null) {
      if (earlier === undefined) fs.mkdirSync(whole);
      continue;
    }
    const bytes = await ci.fsReadFile(`c/${inner}`);
    if (earlier === undefined || !Buffer.from(bytes).equals(Buffer.from(earlier.bytes))) fs.writeFileSync(whole, bytes);
  }
}

async function Run() {
  const args = ArgumentBytes();
  if (args.length < 1) throw new Failure("usage: dosbox_x_run.sh PROGRAM.EXE [ARGUMENT...]");
  const program = fs.realpathSync(args[0].toString("utf8"));
  if (!fs.statSync(program).isFile()) throw new Failure(`no program ${program}`);
  const name = path.basename(program);
  if (!/^[A-Za-z0-9_-]{1,8}(\.[A-Za-z0-9_-]{1,3})?$/.test(name)) throw new Failure(`${name} is not an 8.3 name`);
  const tail = CommandTail(args.slice(1));
  const limit = Number(process.env.DOSBOX_TIMEOUT ?? "300");

  const root = process.cwd();
  const before = ReadTree(root);
  const bundle = [{ dosboxConf: kConfig(process.env.DOSBOX_X_CPU || "auto"), jsdosConf: { version: "8" } }];
  // The drives' folders, empty ones too, then the files.
  const folders = ["c/", "d/", "e/"];
  for (const [inner, entry] of before) {
    if (entry.dir) folders.push(`c/${inner}/`);
    else bundle.push({ path: `c/${inner}`, contents: entry.bytes });
  }
  bundle.push(FolderZip(folders));
  // The program's own folder as D:, its DOS programs and other files.
  const own = path.dirname(program);
  for (const file of fs.readdirSync(own)) {
    const whole = path.join(own, file);
    if (fs.statSync(whole).isFile()) bundle.push({ path: `d/${file}`, contents: new Uint8Array(fs.readFileSync(whole)) });
  }
  bundle.push({ path: "e/run.bat", contents: new Uint8Array(Batch(name, tail, [...before].filter(([, entry]) => entry.readOnly).map(([inner]) => inner))) });

  require(path.join(kDist, "emulators.js"));
  const emulators = global.emulators;
  emulators.pathPrefix = kDist + "/";
  const deadline = Date.now() + limit * 1000;
  const ci = await emulators.dosboxXJspiDirect(bundle);
  ci.events().onMessage((kind, ...words) => log.push(`${kind}: ${words.join(" ")}`));
  ci.events().onStdout((text) => log.push(text));

  // `exit` in the batch file does not end the emulator: the run is over
  // when status.txt appears. A launcher ended by force (SIGKILL of its
  // timeout) leaves this process to another parent: it ends too.
  const parent = process.ppid;
  for (;;) {
    if (process.ppid !== parent) throw new Failure("the launcher was ended");
    const e = Find(await ci.fsTree(), "e");
    const status = e && Find(e, "STATUS.TXT");
    if (status && status.size > 0) break;
    if (Date.now() > deadline) throw new Failure(`${name} took more than ${limit} s`, 124);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const out = await ci.fsReadFile("e/OUT.TXT");
  const status = Number(Buffer.from(await ci.fsReadFile("e/STATUS.TXT")).toString("latin1").trim());
  await WriteBack(ci, root, before);
  return { out, status };
}

Run().then(
  ({ out, status }) => {
    for (let at = 0; at < out.length;) {
      try {
        at += fs.writeSync(1, out, at);
      } catch (error) {
        if (error.code !== "EAGAIN") throw error;
      }
    }
    process.exit(status);
  },
  (error) => {
    if (!(error instanceof Failure)) fs.writeSync(2, log.join("\n") + "\n");
    fs.writeSync(2, `dosbox_x_run.sh: ${error.message}\n`);
    process.exit(error instanceof Failure ? error.status : 125);
  });
