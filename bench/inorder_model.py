#!/usr/bin/env python3
"""What the loops of an aarch64 build cost on a small in-order core.

Reads a function's disassembly (aarch64 objdump) out of an object file or a
program, finds its loops (a branch back to an address inside the function) and,
for each, prints:
  - instructions a pass and a frame;
  - its longest dependent chain: within one pass (the loop-carried registers
    ready when it starts), in instructions and in cycles of latency, and the
    loop-carried recurrence (what one pass must wait for from the last);
  - the throughput bound: the busiest of the issue slots and the pipes;
  - the modelled cycles: the pass issued over and over, strictly in program
    order, each instruction waiting for its operands and for a free pipe.

The core is a Cortex-A55-class one: two instructions issue a cycle, in order;
two integer pipes; one load pipe and one store pipe; a vector unit of two
64-bit halves, so a 128-bit operation takes it whole for a cycle and two
64-bit ones share it; one branch a cycle. Every vector operation's result is
ready 4 cycles after issue (the same for the shuffles, the conversions and the
adds: that is the short side for some of them and keeps the model simple),
loads 3 cycles, integer operations 1 (2 with a shifted operand), and the loop's
branch is predicted. Figures are a model, not a measurement: they rank one
schedule against another. (LLVM's own model of such a core, in llvm-mca, issues
a 128-bit vector operation alone, without an integer, load or store one beside
it, and so finds fewer loops bound by the vector unit.)

  bench/inorder_model.py FILE SYMBOL [--frames N] [--objdump TOOL] [--list]

FILE is an object or program built for aarch64; SYMBOL the function's name as
the symbol table has it (mangled) or a part of its demangled name. A loop's
frames a pass are counted from its 128-bit stores of the sums (two a group of
four frames, one a side) unless --frames says otherwise.
"""

import argparse
import re
import signal
import subprocess
import sys

VECTOR_LATENCY = 4
LOAD_LATENCY = 3

INT_OPS = {
    "add", "adds", "sub", "subs", "asr", "lsl", "lsr", "ror", "mov", "movk", "movz", "movn", "and", "ands", "orr",
    "eor", "bic", "cmp", "cmn", "tst", "neg", "negs", "csel", "csinc", "csinv", "csneg", "cset", "csetm", "sxtw",
    "sxth", "sxtb", "uxtw", "uxth", "uxtb", "sbfx", "ubfx", "sbfiz", "ubfiz", "bfi", "bfxil", "extr", "adr", "adrp",
    "madd", "msub", "mul", "smull", "umull", "smulh", "umulh", "mvn", "orn", "eon", "ngc", "adc", "sbc", "cinc",
    "ccmp", "ccmn",
}
BRANCHES = {"b", "br", "bl", "blr", "ret", "cbz", "cbnz", "tbz", "tbnz"}
# Instructions that read their destination as well (a lane insert, an accumulation).
READS_DESTINATION = {"ins", "fmla", "fmls", "mla", "mls", "bsl", "bit", "bif", "movk", "bfi", "bfxil", "sli", "sri",
                     "ssra", "usra", "sadalp", "uadalp", "smlal", "smlal2", "umlal", "umlal2", "tbx", "ld1", "ld2",
                     "ld3", "ld4"}
NO_DESTINATION = {"cmp", "cmn", "tst", "ccmp", "ccmn", "fcmp", "fcmpe", "prfm", "str", "stur", "stp", "strb", "strh",
                  "sturb", "sturh", "st1", "st2", "st3", "st4", "stnp"}


def register(token):
    """The architectural register a token names (x3 and w3 are one), or None."""
    token = token.strip().lstrip("{").rstrip("}").strip()
    m = re.match(r"^([xw])(\d+)$", token)
    if m:
        return "r" + m.group(2)
    if token in ("sp", "wsp"):
        return "sp"
    if token in ("xzr", "wzr"):
        return None
    m = re.match(r"^([vqdshb])(\d+)(\.\w+)?(\[\d+\])?$", token)
    if m:
        return "v" + m.group(2)
    return None


def split_operands(text):
    """Operands at the top level (commas inside [] and {} kept together)."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "[{":
            depth += 1
        elif ch in "]}":
            depth -= 1
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def registers_in(text):
    regs = []
    for tok in re.split(r"[\s,\[\]{}!#]+", text):
        r = register(tok)
        if r:
            regs.append(r)
    return regs


class Instruction:
    def __init__(self, address, mnemonic, operands):
        self.address = address
        self.mnemonic = mnemonic
        self.text = (mnemonic + " " + operands).strip()
        ops = split_operands(operands)
        base = mnemonic.split(".")[0]
        self.base = base
        self.dests, self.srcs = [], []
        is_vector = any(re.match(r"^[vqdshb]\d+", o.strip("{} ")) for o in ops)
        q_form = bool(re.search(r"\bv\d+\.(4s|2d|8h|16b)\b", operands)) or bool(re.search(r"\bq\d+\b", operands))
        if base.startswith("ld") and base != "ldr" and base not in ("ldur", "ldp", "ldnp", "ldrsw", "ldrh", "ldrb",
                                                                     "ldrsh", "ldrsb", "ldurh", "ldurb", "ldursw"):
            # ld1..ld4: a list of vector registers, then the address.
            regs = registers_in(ops[0])
            self.dests = regs
            self.srcs = registers_in(",".join(ops[1:]))
            if base in READS_DESTINATION and "[" in ops[0]:
                self.srcs += regs
            self.kind = "load"
        elif base in NO_DESTINATION or base.startswith("st"):
            self.srcs = registers_in(operands)
            self.kind = "store" if base.startswith("st") else ("prefetch" if base == "prfm" else None)
        elif base in BRANCHES or mnemonic.startswith("b."):
            self.srcs = registers_in(operands) if base in ("cbz", "cbnz", "tbz", "tbnz", "br", "blr") else []
            if mnemonic.startswith("b."):
                self.srcs = ["flags"]
            self.kind = "branch"
        else:
            self.dests = registers_in(ops[0]) if ops else []
            if base == "ldp" and len(ops) > 1:
                self.dests += registers_in(ops[1])
                self.srcs = registers_in(",".join(ops[2:]))
            else:
                self.srcs = registers_in(",".join(ops[1:]))
            # A lane insert (ins, which objdump shows as mov) keeps the other lanes.
            if base in READS_DESTINATION or (base == "mov" and ops and "[" in ops[0]):
                self.srcs += self.dests
            if base.startswith("ld"):
                self.kind = "load"
            elif is_vector or base.startswith("f") or base in ("scvtf", "ucvtf", "dup", "ins", "umov", "smov"):
                self.kind = "vector"  # mov, and, orr... on vector registers too
            else:
                self.kind = "int"
        # Writeback addressing ([x1, 16]! or [x1], 16) writes the base register too.
        m = re.search(r"\[(\w+)[^\]]*\]!|\[(\w+)\],\s*#?-?\d", operands)
        if m:
            r = register(m.group(1) or m.group(2))
            if r:
                self.dests.append(r)
        if base in ("cmp", "cmn", "tst", "adds", "subs", "ands", "ccmp", "ccmn", "fcmp", "fcmpe", "negs"):
            self.dests.append("flags")
        if base in ("csel", "csinc", "csinv", "csneg", "cset", "csetm", "cinc", "adc", "sbc", "ccmp", "ccmn"):
            self.srcs.append("flags")
        self.q_form = q_form
        shifted = bool(re.search(r"\b(lsl|lsr|asr|sxtw|uxtw)\b", operands)) and self.kind == "int" and base not in (
            "lsl", "lsr", "asr")
        if self.kind == "vector":
            self.latency = VECTOR_LATENCY
        elif self.kind == "load":
            self.latency = LOAD_LATENCY
        elif self.kind == "int":
            self.latency = 2 if shifted else 1
        else:
            self.latency = 1
        # The vector unit's two 64-bit halves: a 128-bit operation takes both.
        self.vector_halves = (2 if q_form else 1) if self.kind == "vector" else 0


def disassemble(path, symbol, objdump):
    functions, names = {}, {}
    for demangle in ([], ["-C"]):
        text = subprocess.run([objdump, "-d", "--no-show-raw-insn", *demangle, path], check=True,
                              capture_output=True, text=True).stdout
        start = None
        for line in text.splitlines():
            m = re.match(r"^([0-9a-f]+) <(.+)>:$", line)
            if m:
                start = int(m.group(1), 16)
                names.setdefault(start, []).append(m.group(2))
                if start in functions:
                    start = None  # read already
                else:
                    functions[start] = []
                continue
            m = re.match(r"^\s+([0-9a-f]+):\s+(\S+)\s*(.*)$", line)
            if m and start is not None:
                operands = re.sub(r"\s*//.*$", "", m.group(3))
                operands = re.sub(r"\s*<[^>]*>$", "", operands).strip()
                functions[start].append(Instruction(int(m.group(1), 16), m.group(2), operands))
            elif not line.strip():
                start = None
    exact = [a for a, n in names.items() if symbol in n]
    matches = exact or [a for a, n in names.items() if any(symbol in x for x in n)]
    if len(matches) != 1:
        sys.exit(f"{symbol}: {len(matches)} functions match" +
                 "".join("\n  " + names[a][-1] for a in matches))
    return names[matches[0]][-1], functions[matches[0]]


def loops(body):
    """The function's innermost loops: (first index, branch index)."""
    found = []
    for i, ins in enumerate(body):
        if ins.kind != "branch" or ins.base in ("bl", "blr", "ret", "br"):
            continue
        m = re.match(r"^([0-9a-f]+)", ins.text.split()[-1])
        if not m:
            continue
        target = int(m.group(1), 16)
        start = next((k for k, x in enumerate(body) if x.address == target), None)
        if start is not None and start <= i:
            found.append((start, i))
    # A loop with another inside it is the other's and something around it.
    return [(a, b) for a, b in found if not any((a, b) != (c, e) and a <= c and e <= b for c, e in found)]


def chain(pass_body):
    """The longest dependent chain within one pass: (cycles, instructions, the chain)."""
    ready, steps, via = {}, {}, {}
    best = (0, 0, None)
    at = {}
    for k, ins in enumerate(pass_body):
        start, count, parent = 0, 0, None
        for s in ins.srcs:
            if s in ready and ready[s] > start:
                start, count, parent = ready[s], steps[s], at[s]
        done = start + ins.latency
        via[k] = parent
        for d in ins.dests:
            ready[d], steps[d], at[d] = done, count + 1, k
        if done > best[0]:
            best = (done, count + 1, k)
    path, k = [], best[2]
    while k is not None:
        path.append(pass_body[k])
        k = via[k]
    return best[0], best[1], list(reversed(path))


def recurrence(pass_body):
    """The longest loop-carried recurrence: the cycles from a register's value at
    the start of one pass to its value at the start of the next."""
    worst = 0
    written = {d for ins in pass_body for d in ins.dests}
    for reg in written:
        ready = {reg: 0}
        for ins in pass_body:
            start = max((ready[s] for s in ins.srcs if s in ready), default=None)
            for d in ins.dests:
                if start is None:
                    ready.pop(d, None)
                else:
                    ready[d] = start + ins.latency
        if reg in ready:
            worst = max(worst, ready[reg])
    return worst


def bound(pass_body):
    counts = {"issue": len(pass_body) / 2, "integer": 0, "vector": 0, "load": 0, "store": 0, "branch": 0}
    for ins in pass_body:
        if ins.kind == "int":
            counts["integer"] += 0.5
        elif ins.kind == "vector":
            counts["vector"] += ins.vector_halves / 2
        elif ins.kind in ("load", "store", "branch"):
            counts[ins.kind] += 1
    return counts


def simulate(pass_body, passes=200, trace=None):
    """Cycles a pass in the steady state, issuing strictly in program order;
    `trace` gets (cycle, instruction) for each instruction of the last pass."""
    ready = {}
    cycle, slots = 0, 0
    used = {}
    marks = []
    for p in range(passes):
        for ins in pass_body:
            t = cycle
            for s in ins.srcs:
                t = max(t, ready.get(s, 0))
            while True:
                if t > cycle:
                    cycle, slots, used = t, 0, {}
                if slots < 2 and fits(ins, used):
                    break
                t = cycle + 1
            slots += 1
            take(ins, used)
            for d in ins.dests:
                ready[d] = cycle + ins.latency
            if trace is not None and p == passes - 1:
                trace.append((cycle, ins))
        marks.append(cycle)
    half = passes // 2
    return (marks[-1] - marks[half - 1]) / (passes - half)


def fits(ins, used):
    if ins.kind == "vector":
        return used.get("vector", 0) + ins.vector_halves <= 2
    if ins.kind == "int":
        return used.get("int", 0) < 2
    if ins.kind in ("load", "store", "branch"):
        return used.get(ins.kind, 0) < 1
    return True


def take(ins, used):
    key = "int" if ins.kind == "int" else ins.kind
    used[key] = used.get(key, 0) + (ins.vector_halves if ins.kind == "vector" else 1)


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, into head or less
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("file")
    ap.add_argument("symbol")
    ap.add_argument("--frames", type=int, default=0, help="frames a pass (default: from the stores)")
    ap.add_argument("--objdump", default="aarch64-linux-gnu-objdump")
    ap.add_argument("--list", action="store_true", help="print each loop's longest chain")
    ap.add_argument("--trace", action="store_true", help="print each loop's issue cycles, stalls marked")
    args = ap.parse_args()
    name, body = disassemble(args.file, args.symbol, args.objdump)
    print(name)
    found = loops(body)
    if not found:
        print("  no loops")
    for start, end in found:
        pass_body = body[start:end + 1]
        stores = sum(1 for i in pass_body if i.kind == "store" and i.q_form)
        frames = args.frames or 2 * stores
        cycles, steps, path = chain(pass_body)
        carried = recurrence(pass_body)
        limits = bound(pass_body)
        limit = max(limits.values())
        modelled = simulate(pass_body)
        busiest = max(limits, key=limits.get)
        per = (lambda x: f"{x / frames:.1f}") if frames else (lambda x: "-")
        print(f"  loop at {body[start].address:x}: {len(pass_body)} instructions, {frames or '?'} frames a pass")
        print(f"    per frame: {per(len(pass_body))} instructions, bound {per(limit)} cycles ({busiest}),"
              f" modelled {per(modelled)} cycles")
        print(f"    a pass: bound {limit:.1f}, modelled {modelled:.1f} cycles;"
              f" longest chain {steps} steps, {cycles} cycles; carried from pass to pass {carried} cycles")
        print("    " + ", ".join(f"{k} {v:.1f}" for k, v in limits.items()))
        if args.trace:
            trace = []
            simulate(pass_body, trace=trace)
            base, last = trace[0][0], trace[0][0]
            for cycle, ins in trace:
                stall = cycle - last - 1 if cycle > last + 1 else 0
                print(f"      {cycle - base:4d} {'+' + str(stall) if stall else '  ':>4}  {ins.text}")
                last = cycle
        if args.list:
            for ins in path:
                print(f"      {ins.address:x}  {ins.text}")


if __name__ == "__main__":
    main()
