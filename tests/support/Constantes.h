#pragma once

// Values that the tests and the benchmarks share. Those the scripts use too come from
// tests/support/constantes.env, through the build's definitions.

// The images that Debian's visp-images-data ships.
constexpr const char* kDossierImagesViSP = TALVEX_IMAGES_VISP;

// The recorded dot-target footage, a printf pattern of the image number (1 to 501).
constexpr const char* kMotifFilm = TALVEX_FOOTAGE;
constexpr int kImagesFilm = 501;

// A small dot of the footage's first frame, centred near (85.3, 178.7): the pixel a test clicks.
constexpr int kClicU = TALVEX_CLIC_U;
constexpr int kClicV = TALVEX_CLIC_V;

// The screen of the private X server.
constexpr const char* kEcranXvfb = TALVEX_ECRAN_XVFB;

// The screen position of pixel (0, 0) of the tracker's window.
constexpr int kOrigineFenetre = TALVEX_ORIGINE_FENETRE;

// What the tracker prints when it waits for the click, the title of its window, and what it writes
// on standard error once tracking has started.
constexpr const char* kInvite = "Please click on a dot to initialize detection\n";
constexpr const char* kTitreFenetre = "Display...";
constexpr const char* kSuiviLance = "ok ? ... ";

// The legs' default wiring on the card: leg k reads input kVoiesLecture[k] and is driven by output
// kVoiesEcriture[k] (the leg drive's default parameters and the virtual driver's simulated legs).
constexpr int kVoiesLecture[6] = {1, 4, 5, 12, 14, 9};
constexpr int kVoiesEcriture[6] = {0, 5, 4, 3, 2, 1};

// The precisions the tracker gives its reference dot.
constexpr double kPrecisionNiveauGris = 0.85;
constexpr double kPrecisionTaille = 0.65;
constexpr double kPrecisionForme = 0.8;
