#!/usr/bin/python3
"""Derives the digital tone and volume network from its SPICE netlist.

Reads tools/tone/tone_network.cir, solves the circuit by modified nodal
analysis with the pot positions as symbols, discretises the transfer function
with the bilinear transform s = 2f (1 - 1/z) / (1 + 1/z) and writes
Source/dsp/ToneNetworkPolynomials.h: every direct-form coefficient A0..A5,
B0..B5 as a polynomial in the pot positions whose inner constants are
polynomials in the rate f.

    /usr/bin/python3 tools/tone/generate_tone_network.py          # write
    /usr/bin/python3 tools/tone/generate_tone_network.py --check  # compare only
"""

import argparse
import pathlib
import re
import sys
from fractions import Fraction

import sympy as sp
from sympy.polys.matrices import DomainMatrix

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
NETLIST = HERE / "tone_network.cir"
OUTPUT = ROOT / "Source" / "dsp" / "ToneNetworkPolynomials.h"

# The polynomial variables of the pots, in Horner order (outermost first), with
# the names the C++ code uses for them.
POTS = (("vv", "vV"), ("bb", "bB"), ("sm", "sM"), ("st", "sT"))
OUTPUT_NODE = "out"
ORDER = 5

s, f = sp.symbols("s f")
POT_SYMBOLS = {name: sp.Symbol(name) for name, _ in POTS}
# The netlist's pot positions in terms of those variables. The bass and volume
# pots are written as the share of their track in circuit, bB = 1 - sB and
# vV = 1 - sV: at "no bass" and "silent" that resistance all but vanishes, and
# as polynomials in sB and sV the coefficients would be differences of nearly
# equal large terms there, losing five or six digits.
NETLIST_POTS = {"sv": 1 - POT_SYMBOLS["vv"], "sb": 1 - POT_SYMBOLS["bb"], "sm": POT_SYMBOLS["sm"],
                "st": POT_SYMBOLS["st"]}

# ---------------------------------------------------------------------------
# Netlist reading (the subset the network uses: R, C, V, E and .param)

SUFFIXES = {"t": 12, "g": 9, "meg": 6, "k": 3, "m": -3, "u": -6, "n": -9, "p": -12, "f": -15}
NUMBER = re.compile(r"(?<![A-Za-z_0-9.])(\d+\.?\d*|\.\d+)(?:e([+-]?\d+))?(meg|[tgkmunpf])?[a-z]*", re.IGNORECASE)
IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z_0-9]*")


def spice_number(mantissa, exponent, suffix):
    value = Fraction(mantissa) * Fraction(10) ** int(exponent or 0)
    return value * Fraction(10) ** SUFFIXES[suffix.lower()] if suffix else value


def to_sympy(text, params):
    """Exact value of a SPICE number or {expression} in terms of the parameters."""
    text = text.strip()
    if text.startswith("{") and text.endswith("}"):
        text = text[1:-1]

    def number(match):
        value = spice_number(*match.groups())
        return "Rational({}, {})".format(value.numerator, value.denominator)

    text = NUMBER.sub(number, text)
    names = {name: params[name] for name in IDENTIFIER.findall(text) if name in params}
    names["Rational"] = sp.Rational
    return sp.sympify(text, locals=names)


def logical_lines(path):
    """Statements of a netlist: the title line dropped, comments removed, continuations joined."""
    lines = []
    for raw in path.read_text().splitlines()[1:]:
        line = raw.split(";")[0].rstrip()
        if not line or line.lstrip().startswith("*"):
            continue
        if line.startswith("+") and lines:
            lines[-1] += " " + line[1:]
        else:
            lines.append(line.strip())
    return lines


def read_netlist(path):
    params = dict(NETLIST_POTS)
    elements = []
    for line in logical_lines(path):
        lower = line.lower()
        if lower.startswith(".param"):
            for name, value in re.findall(r"(\w+)\s*=\s*(\{[^}]*\}|\S+)", line[len(".param"):]):
                if name not in NETLIST_POTS:
                    params[name] = to_sympy(value, params)
        elif lower.startswith(".end"):
            break
        elif lower.startswith("."):
            raise ValueError("unsupported control line: " + line)
        else:
            fields = re.findall(r"\{[^}]*\}|\S+", line)
            kind = fields[0][0].upper()
            if kind in "RC":
                elements.append((kind, fields[0], fields[1], fields[2], to_sympy(fields[3], params)))
            elif kind == "E":
                elements.append((kind, fields[0], fields[1], fields[2], (fields[3], fields[4]),
                                 to_sympy(fields[5], params)))
            elif kind == "V":
                elements.append((kind, fields[0], fields[1], fields[2], None))
            else:
                raise ValueError("unsupported element: " + line)
    return elements


# ---------------------------------------------------------------------------
# Modified nodal analysis


def transfer_function(elements):
    """V(out) / V(in) as (numerator, denominator) polynomials in s and the pots."""
    nodes = []
    for element in elements:
        for node in element[2:4] + (element[4] if element[0] == "E" else ()):
            if node != "0" and node not in nodes:
                nodes.append(node)
    sources = [e for e in elements if e[0] in "VE"]
    size = len(nodes) + len(sources)
    index = {node: i for i, node in enumerate(nodes)}
    matrix = sp.zeros(size, size)
    rhs = sp.zeros(size, 1)

    def stamp(row, col, value):
        if row != "0" and col != "0":
            matrix[index[row], index[col]] += value

    for element in elements:
        kind, _, a, b = element[:4]
        if kind in "RC":
            admittance = 1 / element[4] if kind == "R" else s * element[4]
            stamp(a, a, admittance)
            stamp(b, b, admittance)
            stamp(a, b, -admittance)
            stamp(b, a, -admittance)
    for k, element in enumerate(sources):
        kind, _, a, b = element[:4]
        row = len(nodes) + k
        for node, sign in ((a, 1), (b, -1)):
            if node != "0":
                matrix[index[node], row] += sign
                matrix[row, index[node]] += sign
        if kind == "V":
            rhs[row] = 1
        else:
            (ca, cb), gain = element[4], element[5]
            for node, sign in ((ca, -1), (cb, 1)):
                if node != "0":
                    matrix[row, index[node]] += sign * gain

    # Clear the denominators row by row so that Cramer's rule works on
    # polynomials; the row factors cancel in the quotient.
    for row in range(size):
        factor = sp.lcm([sp.fraction(sp.together(entry))[1] for entry in matrix.row(row)] +
                        [sp.fraction(sp.together(rhs[row]))[1]])
        matrix[row, :] = (matrix[row, :] * factor).applyfunc(sp.expand)
        rhs[row] = sp.expand(rhs[row] * factor)

    generators = (s,) + tuple(POT_SYMBOLS.values())
    column = index[OUTPUT_NODE]
    replaced = matrix.copy()
    replaced[:, column] = rhs
    determinant = DomainMatrix.from_Matrix(matrix).convert_to(sp.QQ[generators]).det()
    numerator = DomainMatrix.from_Matrix(replaced).convert_to(sp.QQ[generators]).det()
    num = sp.Poly(numerator.as_expr(), *generators)
    den = sp.Poly(determinant.as_expr(), *generators)
    common = sp.gcd(num, den)
    return sp.div(num, common)[0], sp.div(den, common)[0]


# ---------------------------------------------------------------------------
# Bilinear transform


def normalised(num, den):
    """Scales both polynomials so that the denominator's constant term is 1."""
    constant = den.as_expr().subs(s, 0)
    if constant.free_symbols:
        raise ValueError("the denominator's constant term depends on the pots: " + str(constant))
    return sp.Poly(num.as_expr() / constant, *num.gens), sp.Poly(den.as_expr() / constant, *den.gens)


def bilinear(poly):
    """Coefficients of 1/z^0 .. 1/z^ORDER after s = 2f (1 - 1/z) / (1 + 1/z), times (1 + 1/z)^ORDER."""
    x = sp.Symbol("x")
    by_power = sp.Poly(poly.as_expr(), s)
    if by_power.degree() > ORDER:
        raise ValueError("the network is of higher order than {}".format(ORDER))
    total = 0
    for (n,), coefficient in by_power.terms():
        total += coefficient * (2 * f) ** n * (1 - x) ** n * (1 + x) ** (ORDER - n)
    expanded = sp.Poly(sp.expand(total), x)
    return [expanded.coeff_monomial(x ** k) for k in range(ORDER + 1)]


def split_by_pots(coefficient, pots):
    """{pot exponents: exact polynomial coefficients in f, highest power first}."""
    poly = sp.Poly(coefficient, *pots, f)
    terms = {}
    for monomial, value in poly.terms():
        pot_powers, f_power = monomial[:-1], monomial[-1]
        if f_power > ORDER:
            raise ValueError("inner constant of degree {} in f".format(f_power))
        terms.setdefault(pot_powers, [sp.Integer(0)] * (ORDER + 1))[ORDER - f_power] = value
    return terms


# ---------------------------------------------------------------------------
# C++ output


def as_double(value):
    number = Fraction(int(sp.numer(value)), int(sp.denom(value)))
    return "{:.16e}".format(float(number)) if number else "0.0"


def describe(exponents, names):
    parts = [name if power == 1 else "{}^{}".format(name, power)
             for name, power in zip(names, exponents) if power]
    return " ".join(parts) if parts else "1"


class Emitter:
    """Collects the inner constants and writes each coefficient in nested Horner form."""

    def __init__(self):
        self.rows = []

    def constant(self, f_polynomial, label):
        self.rows.append((f_polynomial, label))
        return "k[{}]".format(len(self.rows) - 1)

    def horner(self, terms, names, label, prefix=()):
        if not names:
            return self.constant(terms[()], "{}, {}".format(label, describe(prefix, self.all_names)))
        groups = {}
        for exponents, value in terms.items():
            groups.setdefault(exponents[0], {})[exponents[1:]] = value

        def from_power(power):
            parts = []
            if power in groups:
                parts.append(self.horner(groups[power], names[1:], label, prefix + (power,)))
            if power < max(groups):
                rest = from_power(power + 1)
                parts.append("{} * {}".format(names[0], rest if " " not in rest else "(" + rest + ")"))
            return " + ".join(parts)

        return from_power(0)

    def coefficient(self, target, terms, names):
        self.all_names = names
        return wrapped("    {} = {};".format(target, self.horner(terms, names, target)))


def wrapped(statement, width=120, indent=8):
    """Breaks a long statement before its outermost '+' signs."""
    pieces, depth, start = [], 0, 0
    for i, char in enumerate(statement):
        depth += {"(": 1, ")": -1}.get(char, 0)
        if depth == 0 and statement.startswith(" + ", i):
            pieces.append(statement[start:i])
            start = i + 1
    pieces.append(statement[start:])
    lines = [pieces[0]]
    for piece in pieces[1:]:
        if len(lines[-1]) + 1 + len(piece) > width:
            lines.append(" " * indent + piece)
        else:
            lines[-1] += " " + piece
    return "\n".join(lines)


def generate():
    num, den = normalised(*transfer_function(read_netlist(NETLIST)))
    pot_symbols = [POT_SYMBOLS[name] for name, _ in POTS]
    if den.as_expr().has(POT_SYMBOLS["vv"]):
        raise ValueError("the volume pot changes the poles; it must be buffered")

    emitter = Emitter()
    lines = []
    for target, poly in (("a", den), ("b", num)):
        used = [i for i, p in enumerate(pot_symbols) if poly.as_expr().has(p)]
        names = tuple(POTS[i][1] for i in used)
        for k, coefficient in enumerate(bilinear(poly)):
            terms = {tuple(e[i] for i in used): v for e, v in split_by_pots(coefficient, pot_symbols).items()}
            lines.append(emitter.coefficient("{}[{}]".format(target, k), terms, names))

    width = max(len(row[1]) for row in emitter.rows)
    table = []
    for index, (polynomial, label) in enumerate(emitter.rows):
        values = ", ".join("{:>23}".format(as_double(v)) for v in polynomial)
        table.append("    {{ {} }}, // k[{}] {}".format(values, index, label))

    degrees = ", ".join("{} {}".format(cpp, max(den.degree(POT_SYMBOLS[n]), num.degree(POT_SYMBOLS[n])))
                        for n, cpp in POTS)
    return HEADER.format(count=len(emitter.rows), degree=ORDER, degree_1=ORDER - 1, degrees=degrees,
                         table="\n".join(table), body="\n".join(lines))


HEADER = """\
// Generated by tools/tone/generate_tone_network.py from tools/tone/tone_network.cir.
// Do not edit: change the netlist or the generator and run the generator again.
//
// Direct-form coefficients A0..A5 (a[]) and B0..B5 (b[]) of the tone and
// volume network, discretised with the bilinear transform at rate f and scaled
// so that the analogue denominator's constant term is 1. Each coefficient is a
// polynomial in the pot positions (degrees: {degrees};
// bB = 1 - sB, vV = 1 - sV) whose inner constants
// k[i] are polynomials of degree {degree} in f.
#pragma once

namespace tone_network_polynomials
{{
constexpr int numConstants = {count};
constexpr int rateDegree = {degree};

// clang-format off
// k[i] = rateCoefficients[i][0] f^{degree} + rateCoefficients[i][1] f^{degree_1} + ... + rateCoefficients[i][{degree}]
inline constexpr double rateCoefficients[numConstants][rateDegree + 1] = {{
{table}
}};

// a[0..{degree}] and b[0..{degree}] for the smoothed pot positions, from the inner
// constants k of the current rate.
inline void evaluateCoefficients (const double* k, double sB, double sM, double sT, double sV,
                                  double* a, double* b) noexcept
{{
    const double bB = 1.0 - sB; // share of the bass pot's track in circuit
    const double vV = 1.0 - sV; // share of the volume pot's track below the wiper
{body}
}}
// clang-format on
}} // namespace tone_network_polynomials
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="fail if the committed output differs")
    parser.add_argument("--output", type=pathlib.Path, default=OUTPUT)
    args = parser.parse_args()
    text = generate()
    if args.check:
        if not args.output.exists() or args.output.read_text() != text:
            print("{} is not what the generator makes from {}".format(args.output, NETLIST), file=sys.stderr)
            return 1
        return 0
    args.output.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
