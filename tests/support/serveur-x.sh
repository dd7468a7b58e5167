# The private X server of the shell scripts, started as the C++ tests' CServeurX starts it: Xvfb on a
# display number it picks itself, the screen TALVEX_ECRAN_XVFB, no TCP, no reset. Source it with
# tests/support/constantes.env before it.
#   demarrer_serveur_x DIR   starts it (DIR: a working directory of the script), names it in
#                            DISPLAY, its process in serveur_x_pid; fails after 30 s without it
#   arreter_serveur_x        stops it, if it runs
#   cliquer U V              one left click on pixel (U, V) of the tracker's window (xdotool)
serveur_x_pid=

demarrer_serveur_x() {
  local i
  Xvfb -displayfd 3 -screen 0 "$TALVEX_ECRAN_XVFB" -nolisten tcp -noreset 3>"$1/display" >/dev/null 2>&1 &
  serveur_x_pid=$!
  # Xvfb writes its display number once it accepts connections.
  for i in $(seq 300); do
    [ -s "$1/display" ] && break
    sleep 0.1
  done
  [ -s "$1/display" ] || return 1
  export DISPLAY=":$(head -n 1 "$1/display")"
}

arreter_serveur_x() {
  [ -z "$serveur_x_pid" ] || { kill "$serveur_x_pid" 2>/dev/null; wait "$serveur_x_pid" 2>/dev/null; } || true
  serveur_x_pid=
}

cliquer() {
  xdotool mousemove $((TALVEX_ORIGINE_FENETRE + $1)) $((TALVEX_ORIGINE_FENETRE + $2)) click 1
}
