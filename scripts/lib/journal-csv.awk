# Checks a CSV log of one of the examples before a plot script pastes its values into gnuplot: the
# header line as the program writes it, then rows of as many fields, each a number but the phase
# (field 2, a lowercase word: letters, digits, underscores). Fields from -v nan_from to nan_to may
# also be "nan" (a pose that could not be worked out). Prints the one line that says what is wrong,
# prefixed by -v file, or nothing when the log is sound; -v no_rows replaces ": no rows after the
# header" in that line.
#   awk -F, -v header=... -v file=... -v program=move_legs [-v nan_from=9 -v nan_to=14] -f journal-csv.awk LOG
function bad(what) { printf "%s:%d: %s\n", file, NR, what; failed = 1; exit }
BEGIN { fields = split(header, names, ",") }
{ sub(/\r$/, "") }
NR == 1 { if ($0 != header) bad("not a " program " log: the first line must be " header); next }
NF != fields { bad(NF " fields, " fields " wanted") }
{
  for (i = 1; i <= fields; i++) {
    if (i == 2) continue
    if ($i ~ /^-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?$/) continue
    if ($i == "nan" && i >= nan_from + 0 && i <= nan_to + 0 && nan_from != "") continue
    bad("field " i " is not a number: " $i)
  }
  if ($2 !~ /^[a-z][a-z0-9_]*$/) bad("field 2 is not a phase: " $2)
  rows++
}
END {
  if (failed) exit
  if (NR == 0) printf "%s: empty\n", file
  else if (rows == 0) printf "%s%s\n", file, no_rows == "" ? ": no rows after the header" : no_rows
}
