#pragma once

// What must be let go before the process ends without running its destructors (a signal, lost
// standard output): the device that such an end would leave taken registers the function that
// releases it. The function must return within a bounded time and may be called from any thread.
void InscrireLiberationAvantFin(void (*liberer)());

// Runs the registered function, if any. For the paths that end the process at once.
void LibererAvantFin();
