#!/usr/bin/env python3
"""Writes out the steady pass of the four-wide resampler's 64-bit ARM loop
(engine/mixer_device_lanes4.cpp) in the order an in-order core issues it best.

A pass takes two groups of four frames: the cubic and the sums of the taps the
pass before read (held in v0 up, with the constants after them), and the next
pass's taps and fractions, left in the same registers. The operations are the
ones the portable loop makes, in the same order for every sum; only their
interleaving is chosen here, by list scheduling for the core that
bench/inorder_model.py models (two instructions a cycle, in order; one 128-bit
vector operation, two integer ones, one load and one store a cycle; results
ready after 4 cycles from the vector unit, 3 from a load, 1 or 2 from the
integer pipes), with the registers a temporary needs counted as it goes so
that the pass fits in the 32 vector registers.

  bench/schedule_lanes4.py held|ramped     prints the pass as the C++ asm lines

What the pass keeps where (v0 up), and what it takes as the asm's operands
(%[at] %[by] %[dstep] %[d] %[l] %[r] %[n]), is what mixMonoLanes4() loads and
stores around the loop; a change here goes with a change there.
"""

import collections
import re
import sys

LATENCY = {"v": 4, "i": 1, "ld": 3, "st": 1}
PER_CYCLE = {"v": 1, "i": 2, "ld": 1, "st": 1}
OPERANDS = {"at", "by", "dstep", "d", "l", "r", "n"}
INT_TEMPORARIES = ["x9", "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17", "x19", "x20", "x21", "x22",
                   "x23", "x24"]


class Pass:
    def __init__(self, kept):
        self.kept = {name: "v%d" % k for k, name in enumerate(kept)}
        self.ops = []

    def add(self, kind, text, latency=None, reads_destination=False):
        """An operation; names in braces are registers, the first the one it
        writes (none for a store), a :q, :d or :x after a name its width."""
        names = re.findall(r"\{(\w+)(?::\w)?\}", text)
        writes = [] if kind == "st" or text.startswith("prfm") else names[:1]
        reads = names[1:] if writes else names
        if reads_destination:
            reads = reads + writes
        self.ops.append(dict(kind=kind, text=text, writes=writes, reads=reads,
                             latency=LATENCY[kind] if latency is None else latency))


def build(ramped):
    if ramped:
        kept = ["fiA", "laA", "frA", "fiB", "laB", "frB", "frac", "move", "C", "D", "M", "eV", "glV", "grV",
                "four", "kk"]  # C {5, 4, 3, scale}, D {de, dl, dr}
    else:
        kept = ["xm1A", "x0A", "x1A", "x2A", "frA", "xm1B", "x0B", "x1B", "x2B", "frB", "frac", "move", "C", "D",
                "M"]  # C {5, 4, 3, cl}, D {cr}
    p = Pass(kept)
    v = lambda text: p.add("v", text)

    # The pass before's taps: the cubic and the sums.
    for g, offset in (("A", 0), ("B", 16)):
        def n(name):
            return "{%s%s}" % (name, g)
        if ramped:
            v(f"shl {n('e0')}.4s, {n('fi')}.4s, #16")
            v(f"sshr {n('o0')}.4s, {n('fi')}.4s, #16")
            v(f"shl {n('e1')}.4s, {n('la')}.4s, #16")
            v(f"sshr {n('o1')}.4s, {n('la')}.4s, #16")
            v(f"scvtf {n('xm1')}.4s, {n('e0')}.4s, #16")
            v(f"scvtf {n('x0')}.4s, {n('o0')}.4s")
            v(f"scvtf {n('x1')}.4s, {n('e1')}.4s, #16")
            v(f"scvtf {n('x2')}.4s, {n('o1')}.4s")
        xm1, x0, x1, x2 = n("xm1"), n("x0"), n("x1"), n("x2")
        v(f"scvtf {n('f')}.4s, {n('fr')}.4s, #24")
        v(f"scvtf {n('h')}.4s, {n('fr')}.4s, #25")
        # x0 + h (x1 - xm1 + f (2 xm1 - 5 x0 + 4 x1 - x2 + f (3 (x0 - x1) + x2 - xm1)))
        v(f"fsub {n('c1')}.4s, {x0}.4s, {x1}.4s")
        v(f"fadd {n('b1')}.4s, {xm1}.4s, {xm1}.4s")
        v(f"fmul {n('b2')}.4s, {x0}.4s, {{C}}.s[0]")
        v(f"fmul {n('b4')}.4s, {x1}.4s, {{C}}.s[1]")
        v(f"fsub {n('a')}.4s, {x1}.4s, {xm1}.4s")
        v(f"fmul {n('c2')}.4s, {n('c1')}.4s, {{C}}.s[2]")
        v(f"fsub {n('b3')}.4s, {n('b1')}.4s, {n('b2')}.4s")
        v(f"fadd {n('c3')}.4s, {n('c2')}.4s, {x2}.4s")
        v(f"fadd {n('b5')}.4s, {n('b3')}.4s, {n('b4')}.4s")
        v(f"fsub {n('c4')}.4s, {n('c3')}.4s, {xm1}.4s")
        v(f"fsub {n('b6')}.4s, {n('b5')}.4s, {x2}.4s")
        v(f"fmul {n('c5')}.4s, {n('f')}.4s, {n('c4')}.4s")
        v(f"fadd {n('c6')}.4s, {n('b6')}.4s, {n('c5')}.4s")
        v(f"fmul {n('c7')}.4s, {n('f')}.4s, {n('c6')}.4s")
        v(f"fadd {n('c8')}.4s, {n('a')}.4s, {n('c7')}.4s")
        v(f"fmul {n('c9')}.4s, {n('h')}.4s, {n('c8')}.4s")
        v(f"fadd {n('y')}.4s, {x0}.4s, {n('c9')}.4s")
        p.add("ld", f"ldr {n('sl')[:-1]}:q}}, [{{l}}, #{offset}]")
        p.add("ld", f"ldr {n('sr')[:-1]}:q}}, [{{r}}, #{offset}]")
        if ramped:
            # (e + kk de) (y scale), times gl + kk dl and gr + kk dr
            kk = "{kk}" if g == "A" else "{kkB}"
            if g == "B":
                v("fadd {kkB}.4s, {kk}.4s, {four}.4s")
            v(f"fmul {n('ys')}.4s, {n('y')}.4s, {{C}}.s[3]")
            v(f"fmul {n('kde')}.4s, {kk}.4s, {{D}}.s[0]")
            v(f"fmul {n('kdl')}.4s, {kk}.4s, {{D}}.s[1]")
            v(f"fmul {n('kdr')}.4s, {kk}.4s, {{D}}.s[2]")
            v(f"fadd {n('en')}.4s, {{eV}}.4s, {n('kde')}.4s")
            v(f"fadd {n('gln')}.4s, {{glV}}.4s, {n('kdl')}.4s")
            v(f"fadd {n('grn')}.4s, {{grV}}.4s, {n('kdr')}.4s")
            v(f"fmul {n('ey')}.4s, {n('en')}.4s, {n('ys')}.4s")
            v(f"fmul {n('pl')}.4s, {n('gln')}.4s, {n('ey')}.4s")
            v(f"fmul {n('pr')}.4s, {n('grn')}.4s, {n('ey')}.4s")
        else:
            v(f"fmul {n('pl')}.4s, {n('y')}.4s, {{C}}.s[3]")
            v(f"fmul {n('pr')}.4s, {n('y')}.4s, {{D}}.s[0]")
        v(f"fadd {n('ql')}.4s, {n('sl')}.4s, {n('pl')}.4s")
        v(f"fadd {n('qr')}.4s, {n('sr')}.4s, {n('pr')}.4s")
        p.add("st", f"str {n('ql')[:-1]}:q}}, [{{l}}, #{offset}]")
        p.add("st", f"str {n('qr')[:-1]}:q}}, [{{r}}, #{offset}]")
    if ramped:
        v("fadd {kk}.4s, {kkB}.4s, {four}.4s")
    p.add("i", "add {l}, {l}, #32")
    p.add("i", "add {r}, {r}, #32")

    # The next pass's taps, each frame's four one 8-byte load, and fractions.
    p.add("i", "asr {pf:x}, {at}, #32")
    p.add("i", "add {pfa:x}, {d}, {pf:x}, lsl #1", latency=2)
    p.add("i", "prfm pldl1keep, [{pfa:x}, #384]")  # a hint, a few hundred bytes on
    for g in "AB":
        for j in range(4):
            p.add("i", f"asr {{ix{g}{j}:x}}, {{at}}, #32")
            p.add("i", f"add {{ia{g}{j}:x}}, {{d}}, {{ix{g}{j}:x}}, lsl #1", latency=2)
            p.add("ld", f"ldr {{w{g}{j}:d}}, [{{ia{g}{j}:x}}]")
            p.add("i", "add {at}, {at}, {by}")
            p.add("i", "add {by}, {by}, {dstep}")
        p.add("v", f"ins {{w{g}0}}.d[1], {{w{g}1}}.d[0]", reads_destination=True)
        p.add("v", f"ins {{w{g}2}}.d[1], {{w{g}3}}.d[0]", reads_destination=True)
        first, last = (f"{{fi{g}}}", f"{{la{g}}}") if ramped else (f"{{p{g}}}", f"{{q{g}}}")
        v(f"uzp1 {first}.4s, {{w{g}0}}.4s, {{w{g}2}}.4s")
        v(f"uzp2 {last}.4s, {{w{g}0}}.4s, {{w{g}2}}.4s")
        if not ramped:
            v(f"shl {{e0{g}}}.4s, {first}.4s, #16")
            v(f"sshr {{o0{g}}}.4s, {first}.4s, #16")
            v(f"shl {{e1{g}}}.4s, {last}.4s, #16")
            v(f"sshr {{o1{g}}}.4s, {last}.4s, #16")
            v(f"scvtf {{xm1{g}}}.4s, {{e0{g}}}.4s, #16")
            v(f"scvtf {{x0{g}}}.4s, {{o0{g}}}.4s")
            v(f"scvtf {{x1{g}}}.4s, {{e1{g}}}.4s, #16")
            v(f"scvtf {{x2{g}}}.4s, {{o1{g}}}.4s")
        v(f"ushr {{fr{g}}}.4s, {{frac}}.4s, #8")
        v("add {frac}.4s, {frac}.4s, {move}.4s")
        v("add {move}.4s, {move}.4s, {M}.4s")
    p.add("i", "subs {n}, {n}, #1")
    return p


def schedule(p):
    ops, n = p.ops, len(p.ops)
    # Dependences: a read waits for the write's latency; a write comes after
    # the reads and the write before it.
    preds = collections.defaultdict(list)
    last_write, reads_since = {}, collections.defaultdict(list)
    for i, o in enumerate(ops):
        for s in o["reads"]:
            if s in last_write:
                preds[i].append((last_write[s], ops[last_write[s]]["latency"]))
        for w in o["writes"]:
            preds[i] += [(j, 0) for j in reads_since[w] if j != i]
            if w in last_write:
                preds[i].append((last_write[w], 1))
        for s in o["reads"]:
            reads_since[s].append(i)
        for w in o["writes"]:
            last_write[w] = i
            reads_since[w] = []
    succ = collections.defaultdict(list)
    for i in range(n):
        for j, lat in preds[i]:
            succ[j].append((i, lat))
    priority = [0] * n
    for i in reversed(range(n)):
        priority[i] = max([ops[i]["latency"]] + [lat + priority[k] for k, lat in succ[i]])

    def temporary(name):
        return name not in p.kept and name not in OPERANDS
    cls = {}
    for o in ops:
        for name in o["writes"]:
            if temporary(name):
                cls[name] = "i" if o["kind"] == "i" else "v"
    readers = collections.defaultdict(set)
    for i, o in enumerate(ops):
        for s in o["reads"]:
            if temporary(s):
                readers[s].add(i)
    live = {"v": set(), "i": set()}
    limit = {"v": 32 - len(p.kept), "i": len(INT_TEMPORARIES)}
    done_at, order, left, scheduled = {}, [], set(range(n)), set()

    def fits(i):
        for c in ("v", "i"):
            new = {w for w in ops[i]["writes"] if cls.get(w) == c} - live[c]
            freed = {b for b in live[c] if readers[b] - scheduled <= {i}}
            if len(live[c]) + len(new) - len(freed) > limit[c]:
                return False
        return True

    cycle = 0
    while left:
        used, issued = collections.Counter(), 0
        ready = [i for i in sorted(left) if all(j in done_at and done_at[j] + lat <= cycle
                                                for j, lat in preds[i])]
        for i in sorted(ready, key=lambda i: -priority[i]):
            kind = ops[i]["kind"]
            if issued == 2 or used[kind] >= PER_CYCLE[kind] or not fits(i):
                continue
            scheduled.add(i)
            for w in ops[i]["writes"]:
                if w in cls:
                    live[cls[w]].add(w)
            for c in ("v", "i"):
                live[c] = {b for b in live[c] if not readers[b] <= scheduled}
            used[kind] += 1
            issued += 1
            done_at[i] = cycle
            order.append(i)
            left.discard(i)
        cycle += 1
    return order, cycle, cls


def allocate(p, order, cls):
    """Registers for the temporaries, in the order the pass issues."""
    first, last = {}, {}
    for position, i in enumerate(order):
        o = p.ops[i]
        for name in o["reads"] + o["writes"]:
            if name in cls:
                first.setdefault(name, position)
                last[name] = position
    free = {"v": ["v%d" % k for k in range(len(p.kept), 32)], "i": list(INT_TEMPORARIES)}
    where, busy = {}, []
    for position in range(len(order)):
        # A register read for the last time can be written by the same instruction.
        for name in [b for b in busy if last[b] <= position and first[b] < position]:
            free[cls[name]].append(where[name])
            busy.remove(name)
        for name in sorted(b for b, at in first.items() if at == position):
            if not free[cls[name]]:
                sys.exit(f"no register left for {name}")
            where[name] = free[cls[name]].pop(0)
            busy.append(name)
    return where


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("held", "ramped"):
        sys.exit(__doc__)
    p = build(sys.argv[1] == "ramped")
    order, cycles, cls = schedule(p)
    where = allocate(p, order, cls)

    def register(m):
        name, width = m.group(1), m.group(2)
        if name in OPERANDS:
            return "%[" + name + "]"
        reg = p.kept.get(name) or where[name]
        return {":q": "q", ":d": "d"}.get(width, reg[0]) + reg[1:]
    print('                    "1:\\n"')
    for i in order:
        print('                    "%s\\n"' % re.sub(r"\{(\w+)(:\w)?\}", register, p.ops[i]["text"]))
    print('                    "b.ne 1b\\n"')
    vector = sum(o["kind"] == "v" for o in p.ops)
    print(f"{sys.argv[1]}: {cycles} cycles a pass, {vector} vector operations", file=sys.stderr)


if __name__ == "__main__":
    main()
