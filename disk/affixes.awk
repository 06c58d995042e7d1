# Writes a hunspell affix file with prefixes left out, for unmunch: with
# keep=none every PFX line but those of the prefixes named in also (a
# comma-separated list of affixes: a block holding one of them stays whole);
# with keep=unelided the PFX blocks whose affixes hold an apostrophe (the
# elided articles, l' dell' un', which the disk's ELISIONS.TXT judges
# instead; crossed with every suffix they multiply the forms past what a
# disk holds). Read the file twice: awk -v keep=K [-v also=LIST] -f
# affixes.awk FILE FILE.
BEGIN { n = split(also, named, ","); for (i = 1; i <= n; i++) wanted[named[i]] = 1 }
FNR == NR {
  if ($1 == "PFX" && NF >= 5) {
    if ($4 ~ /'/) elided[$2] = 1
    if ($4 in wanted) kept[$2] = 1
  }
  next
}
$1 == "PFX" && ((keep == "none" && !kept[$2]) || (keep == "unelided" && elided[$2])) { next }
{ print }
