#pragma once

// The C library heap's settings for the whole program, kept in this one place: the record
// reads and the web service both ask for them, and nothing else sets them, so neither side
// undoes the other's.
//
// Freed memory stays with the heap while the program works: large lists and form bodies are
// carved from the threads' arenas and stay there for the next read, which is far cheaper
// than mapping them afresh each time (every page faulted in again, every release making each
// processor drop its address cache). Once the program falls quiet, or a large request is over,
// the free memory goes back to the system (GiveBackFreeHeap).
void SetHeapSettings();

// Gives the heap's free memory back to the system. With `arenaTops`, also what the arenas of
// other threads keep at their ends, which the C library's own trim leaves alone; that asks a
// few dozen short threads to free a block each, so it is for after large requests, on a
// thread that nobody waits for.
void GiveBackFreeHeap(bool arenaTops);
