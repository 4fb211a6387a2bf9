// Large tables (atoms, bonds, page text of a whole protein) are touched
// page by page while a file is read; with 4 KB pages that is one fault per
// 4 KB, a sizeable share of reading a big structure. Blocks of several
// megabytes are therefore offered to the kernel for transparent huge
// pages, where the system allows them on request.
#pragma once

#include <cstddef>

// Asks for huge pages on the 2 MB-aligned interior of a block of `bytes`
// at p; blocks under 4 MB and systems without the feature are left alone.
// The block's contents and ownership do not change.
void memory_prefer_huge_pages(void *p, size_t bytes);

// Makes every block of 1 MB or more a mapping of its own, so that growing a
// table moves its pages instead of copying them and the advice above
// applies. Called once at start-up, before the first large allocation.
void memory_use_own_mappings_for_large_blocks();
