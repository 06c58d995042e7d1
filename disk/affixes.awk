# Writes a hunspell affix file with prefixes left out, for unmunch: with
# keep=none every PFX line; with keep=unelided the PFX blocks whose affixes
# hold an apostrophe (the elided articles, l' dell' un', which the disk's
# ELISIONS.TXT judges instead; crossed with every suffix they multiply the
# forms past what a disk holds). Read the file twice: awk -v keep=K -f
# affixes.awk FILE FILE.
FNR == NR {
  if ($1 == "PFX" && NF >= 5 && $4 ~ /'/) elided[$2] = 1
  next
}
$1 == "PFX" && (keep == "none" || elided[$2]) { next }
{ print }
