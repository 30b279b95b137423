#pragma once

// The end a signal asks for (SIGTERM, SIGINT, the system's shutdown): nobody may be at the
// desk to answer a question, so the program ends without asking, every dialog open now or shown
// later ends at once, and every event loop ends, a dialog's among them.
void EndAtSignal();
// Whether a signal asked the program to end.
bool EndingAtSignal();
