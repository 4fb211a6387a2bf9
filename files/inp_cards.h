// What FEFF reads from the header cards the model holds (HOLE, CONTROL,
// PRINT, DEBYE, CRITERIA, NLEG, RMAX): the numbers each takes, their kind
// and range. The header dialog checks a typed value against them before it
// changes the model.
#pragma once

enum InpCard { INP_HOLE, INP_CONTROL, INP_PRINT, INP_DEBYE, INP_CRITERIA, INP_NLEG, INP_RMAX, INP_CARD_COUNT };

// The card's keyword ("HOLE", ...); "" for a number out of range.
const char *inp_card_name(int card);

// Checks a card's value as FEFF reads it: the numbers it takes, in order,
// whole where FEFF reads a whole number, finite and in range; words after
// the last number FEFF reads (a comment) are left to FEFF, which ignores
// them. An empty value is the card left out and passes. Returns null when
// the value is fine, else a short reason ("a number from 0.5 to 1000 Å").
const char *inp_card_problem(int card, const char *value);
