// How this process keeps the memory it frees. glibc's defaults suit a program that allocates
// little and long: the heap is trimmed back after each large free, and blocks of 128 KB and more
// are mapped and unmapped one by one, each time with fresh pages to fault in. A graphics program
// frees and allocates the same few megabytes every frame (the GL driver's rasteriser) and every
// file it reads, so here freed memory stays for reuse.
#pragma once

// Call once, first thing in main, before the GL driver or any thread is started. The peak of
// what the process holds does not grow; it just stays held until the end.
void KeepFreedMemoryForReuse();
