"""What the guest's Disk Clone runs share: the program in the Linux guest taken through the Disk
Clone wizard by clicks and keys from qemu's monitor, the findings printed as they come, and the
host's helpers that read the images afterwards."""
import hashlib
import os
import subprocess
import sys
import time

from guest_support import CONSOLE_PREAMBLE, Monitor, drain, launch, rgb_bytes

SECTOR = 512
# The "Disk Clone" link's text on the start page (1024 x 768): the cursor goes there from the
# top left corner, where it is first pinned.
LINK = (388, 144)

# A program that still runs after WATCHDOG seconds is stopped, with where each of its threads
# waits in the kernel printed first, so that a run that hangs ends with its own account.
WATCHDOG = 660
SCRIPT = CONSOLE_PREAMBLE + f'''
echo "disks: $(awk 'NR > 2 && $4 ~ /^vd[a-z]$/ {{print $4 "=" $3 "K"}}' /proc/partitions | xargs)"
/bin/corvalen > /tmp/corvalen.txt 2>&1 &
pid=$!
n=0
while kill -0 $pid 2>/dev/null && [ $n -lt {WATCHDOG} ]; do sleep 1; n=$((n+1)); done
if kill -0 $pid 2>/dev/null; then
  echo "corvalen still runs after {WATCHDOG} s; its threads wait in:"
  for t in /proc/$pid/task/*; do
    echo "  thread $(basename $t): $(cat $t/wchan), system call $(cut -d' ' -f1 $t/syscall)"
  done
  kill -9 $pid
fi
wait $pid
status=$?
cat /tmp/corvalen.txt
echo "corvalen status: $status"
sync
'''

findings = []


def note(ok, text):
    findings.append(ok)
    print(f'{"ok" if ok else "WRONG"}: {text}')
    sys.stdout.flush()


def all_good():
    return bool(findings) and all(findings)


def run(command, **options):
    return subprocess.run(command, shell=True, capture_output=True, text=True, **options)


def must(command):
    p = run(command)
    if p.returncode != 0:
        sys.exit(f'{os.path.basename(sys.argv[0])}: `{command}` failed: {p.stdout}{p.stderr}')
    return p.stdout


def sha256(path):
    with open(path, 'rb') as f:
        return hashlib.sha256(f.read()).hexdigest()


def put(image, sector, data):
    with open(image, 'r+b') as f:
        f.seek(sector * SECTOR)
        f.write(data)


def entries(image):
    """The partitions of sfdisk -d: (name, start, size, type, active) in table order."""
    found = []
    for line in run(f'sfdisk -d {image}').stdout.splitlines():
        if ' : ' not in line:
            continue
        name, fields = line.split(' : ')
        values = dict(f.strip().split('=') for f in fields.split(',') if '=' in f)
        found.append((name.strip()[len(image):], int(values['start']), int(values['size']),
                      int(values['type'], 16), 'bootable' in fields))
    return found


def show_tables(source, target):
    for what, image in (('source', source), ('destination', target)):
        p = run(f'sfdisk -d {image}')
        print(f'--- the {what}\'s sfdisk -d\n' + (p.stdout + p.stderr).rstrip())


def extract(image, entry, path):
    must(f'dd if={image} of={path} bs=512 skip={entry[1]} count={entry[2]} status=none')
    return path


# --- the run on the guest's console ------------------------------------------------------


def painted(pixels):
    """Whether the screendump is the program's screen: the framebuffer's whole mode, mostly
    not black (before the program paints, the console left it black)."""
    if len(pixels) != 1024 * 768 * 3:
        return False
    black = sum(1 for i in range(0, len(pixels), 3 * 97) if not any(pixels[i:i + 3]))
    return black * 97 * 2 < 1024 * 768


class Screen:
    """The guest's screen through the monitor: screendumps, and waits for a still screen."""

    def __init__(self, monitor, tmp, guest):
        self.monitor, self.tmp, self.guest = monitor, tmp, guest
        self.count = 0
        self.last = None

    def dump(self):
        self.count += 1
        shot = os.path.join(self.tmp, f'shot-{self.count}.ppm')
        self.monitor.send('screendump ' + shot)
        time.sleep(0.2)
        return shot, rgb_bytes(shot)

    def settle(self, what, still=3, limit=240):
        """Waits until the screen differs from the last page taken and then stays the same over
        `still` screendumps a second apart; answers the picture's path or None."""
        deadline = time.time() + limit
        same, previous = 0, None
        while time.time() < deadline and self.guest.poll() is None:
            time.sleep(1)
            shot, pixels = self.dump()
            if pixels is None or pixels == self.last or not painted(pixels):
                same, previous = 0, None
                continue
            same = same + 1 if pixels == previous else 1
            previous = pixels
            if same >= still:
                self.last = pixels
                return shot
        print(f'the screen never settled after {what}')
        return None

    def key(self, key):
        self.monitor.send('sendkey ' + key)

    def click(self, x, y):
        # The reader counts a move of more than 5 steps twice: steps of 4 a packet, each given
        # time to arrive alone, keep the way exact; the pointer stops at the screen's edge.
        for _ in range(1100 // 4):
            self.monitor.send('mouse_move -4 -4')
            time.sleep(0.01)
        time.sleep(0.5)
        while x > 0 or y > 0:
            dx, dy = min(x, 4), min(y, 4)
            self.monitor.send(f'mouse_move {dx} {dy}')
            x, y = x - dx, y - dy
            time.sleep(0.02)
        time.sleep(0.5)
        self.monitor.send('mouse_button 1')
        time.sleep(0.3)
        self.monitor.send('mouse_button 0')


def keep(shot, name, pictures):
    """The screendump as a PNG: in the committed folder `pictures` at half size and 32 colours,
    when that is given, and full size in CORVALEN_KEEP_DIR when that is set."""
    if pictures:
        os.makedirs(pictures, exist_ok=True)
        subprocess.run(['convert', shot, '-resize', '50%', '-colors', '32', '-strip',
                        os.path.join(pictures, name + '.png')], check=True)
    folder = os.environ.get('CORVALEN_KEEP_DIR')
    if folder:
        subprocess.run(['convert', shot, os.path.join(folder, name + '.png')], check=True)


# The pages in order: what leads to each, its picture's name, and whether it is committed.
STEPS = [
    ('start', None, True),
    ('welcome', ('click', LINK), True),
    ('clone-mode', ('key', 'alt-n'), False),
    ('structure', ('key', 'alt-n'), True),
    ('summary', ('key', 'alt-n'), True),
    ('linux-warning', ('key', 'alt-p'), True),
    # The Linux warning's default button is Cancel: its OK is taken by its hot key.
    ('end-message', ('key', 'alt-k'), True),
    ('after', ('key', 'ret'), False),
]


def clone_session(guest_runner, program, tmp, source, target, pictures, committed=None):
    """Runs the program in the guest with the two disks and takes the Disk Clone wizard from
    the start page through the automatic mode to the end message, then leaves the program
    (Alt+S, X). The pages named in `committed` (all that STEPS marks, by default) are kept in
    `pictures`. Answers the guest's output lines."""
    script = os.path.join(tmp, 'guest.sh')
    with open(script, 'w') as f:
        f.write(SCRIPT)
    monitor_path = os.path.join(tmp, 'monitor')
    command = [guest_runner, '--mem', '1536', '--timeout', '1500', '--fb', '--monitor', monitor_path,
               '--modules', 'virtio,psmouse', '--bin', program, '--disk', source, '--disk',
               target, script]
    guest, lines = launch(command)
    screen = Screen(Monitor(monitor_path), tmp, guest)
    reached = True
    for name, action, small in STEPS:
        if action is not None:
            if action[0] == 'click':
                screen.click(*action[1])
            else:
                screen.key(action[1])
        # The commit copies under software emulation: the end message may take minutes.
        shot = screen.settle(name, still=5 if name == 'end-message' else 3,
                             limit=480 if name == 'end-message' else 240)
        if shot is None:
            reached = False
            break
        kept = small if committed is None else name in committed
        keep(shot, name, pictures if kept else None)
        print(f'page "{name}" taken')
    note(reached, 'the pages from the start page to the end message were shown one by one')
    if reached:
        screen.key('alt-s')
        time.sleep(2)
        screen.key('x')
    else:
        # The screen as it stayed, for the account of the run (while the guest still runs).
        shot, pixels = screen.dump()
        if pixels is not None:
            keep(shot, 'last-screen', pictures)
    seen = drain(guest, lines)
    print('\n'.join(l for l in seen if not l.startswith('W: ')))
    # The program's own output (the bells of its message boxes) ends without a line break, so
    # the status line may follow it on the same line.
    note(any(line.endswith('corvalen status: 0') for line in seen),
         'Alt+S, X ended the program with status 0')
    return seen
