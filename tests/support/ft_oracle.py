#!/usr/bin/python3
"""Independent reference for the windowed EXAFS Fourier transform, in numpy.

usage: ft_oracle.py CHI_FILE RMAX [KWEIGHT KMIN KMAX DK WINDOW]...
  CHI_FILE  text file, k in column 1 and chi(k) in column 2, '#' comments
  KMAX <= 0 means the last k of the file; WINDOW is 'hanning' or 'kaiser'.
For each transform asked for, prints one line per R point up to RMAX,
"R |chi(R)| Re Im", then a line "end".

The transform: chi(k) linearly interpolated onto k = 0.05 i (2048 points,
0 outside the data), times k^w and the window, then
chi(R_j) = 0.05 / sqrt(pi) * fft(...)[j] with R_j = j pi / (2048 * 0.05).
"""
import sys
import numpy as np

path, rmax = sys.argv[1], float(sys.argv[2])
# The numbers as the program stores them, in single precision: a grid point
# and the last data k then compare the same way in both.
data = np.loadtxt(path, comments="#", usecols=(0, 1), ndmin=2).astype(np.float32).astype(np.float64)
k, chi = data[:, 0], data[:, 1]
order = np.argsort(k, kind="stable")
k, chi = k[order], chi[order]
k, first = np.unique(k, return_index=True)
chi = chi[first]
keep = ~((k == 0) & (chi == 0))
k, chi = k[keep], chi[keep]
kstep, n = 0.05, 2048
kg = kstep * np.arange(n)
chig = np.interp(kg, k, chi, left=0.0, right=0.0)
r = np.pi / (n * kstep) * np.arange(n)


def window(shape, kmin, kmax, dk):
    if shape == "hanning":
        x1, x2, x3, x4 = kmin - dk / 2, kmin + dk / 2, kmax - dk / 2, kmax + dk / 2
        win = np.zeros(n)
        rise = (kg >= x1) & (kg < x2)
        win[rise] = np.sin(np.pi / 2 * (kg[rise] - x1) / (x2 - x1)) ** 2
        win[(kg >= x2) & (kg <= x3)] = 1.0
        fall = (kg > x3) & (kg <= x4)
        win[fall] = np.cos(np.pi / 2 * (kg[fall] - x3) / (x4 - x3)) ** 2
    elif shape == "kaiser":
        # Kaiser-Bessel over the same ends as the Hanning window, with dk as
        # its shape parameter, lowered by 1 so that it reaches 0 at the ends.
        lo, hi = kmin - dk / 2, kmax + dk / 2
        u = (2 * kg - lo - hi) / (hi - lo)  # -1 at lo, +1 at hi
        inside = np.abs(u) < 1
        win = np.zeros(n)
        win[inside] = (np.i0(dk * np.sqrt(1 - u[inside] ** 2)) - 1) / (np.i0(dk) - 1)
    else:
        sys.exit("unknown window " + shape)
    return win


args = sys.argv[3:]
for at in range(0, len(args), 5):
    w, kmin, kmax, dk, shape = args[at:at + 5]
    w, kmin, kmax, dk = int(w), float(kmin), float(kmax), float(dk)
    if kmax <= 0:
        kmax = k[-1]
    chir = kstep / np.sqrt(np.pi) * np.fft.fft(chig * kg ** w * window(shape, kmin, kmax, dk))
    for j in range(n):
        if r[j] > rmax:
            break
        print("%.9g %.9g %.9g %.9g" % (r[j], abs(chir[j]), chir[j].real, chir[j].imag))
    print("end")
