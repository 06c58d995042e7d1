;;; orthova-ispell-test.el --- Emacs's ispell and flyspell over orthova-list  -*- lexical-binding: t -*-

;; Run in batch mode by run-emacs-tests.sh with ORTHOVA_LIST naming the
;; built orthova-list and ORTHOVA_DRIVE_A a copy of the program disk.  No
;; wrapper: `ispell-program-name' is orthova-list itself.  The tests assert
;; the words Emacs flags and where, not only that nothing failed.

(require 'ert)
(require 'ispell)
(require 'flyspell)
(require 'cl-lib)

(defvar orthova-list (getenv "ORTHOVA_LIST"))

(setq ispell-program-name orthova-list
      ispell-dictionary nil
      ispell-personal-dictionary nil
      ispell-silently-savep t
      ispell-local-dictionary-alist
      ;; A UTF-8 setup as a user would write it: the encoding is named, as
      ;; Emacs names it only for the checkers it knows.  "orthova" is the
      ;; README's entry, word for word.
      '(("orthova" "[[:alpha:]]" "[^[:alpha:]]" "['’]" nil
         ("-B" "-d" "american" "-i" "utf-8") nil utf-8)
        ("orthova-utf8" "[[:alpha:]]" "[^[:alpha:]]" "[']" nil
         ("-B" "-d" "american" "-i" "utf-8") nil utf-8)
        ("orthova-latin1" "[[:alpha:]]" "[^[:alpha:]]" "[']" nil
         ("-B" "-d" "american" "--encoding=latin1") nil iso-8859-1)))

;; The sample: apostrophes, names, capitals, digits, accented words, and
;; lines starting with each of the pipe's command characters (Emacs escapes
;; every line it sends, so they are text).
(defconst orthova-sample
  (concat "It's John's cat; the dog's bone wasn't there in 1999.\n"
          ;; A number with its suffix and a token mixing letters and digits
          ;; are accepted, as in the other checkers.
          "Paris and London, NASA and the BBC, 42nd Street and x2 teh.\n"
          "The quick brwn fox jumps over the lazy dog.\n"
          "* a line with a star holds a mispeled word\n"
          "& ampersand lines are text too, recieve\n"
          "@ at lines accomodate\n"
          "# hash lines wierd\n"
          "+ plus lines seperate\n"
          "- minus lines untill\n"
          "~ tilde lines occured\n"
          "! bang lines truely\n"
          "% percent lines begining\n"
          "^ caret lines wrold\n"
          "A caf\u00e9 with a na\u00efve fianc\u00e9e, and a thrid.\n"))

(defconst orthova-sample-misspelled
  '("teh" "brwn" "mispeled" "recieve" "accomodate" "wierd" "seperate"
    "untill" "occured" "truely" "begining" "wrold" "thrid"))

(defun orthova-expected (text words)
  "The (WORD . POSITION) pairs of WORDS found in order, whole, in TEXT."
  (with-temp-buffer
    (insert text)
    (goto-char (point-min))
    (mapcar (lambda (w)
              (let (found)
                (while (not found)
                  (search-forward w)
                  (let ((start (match-beginning 0)))
                    ;; Whole: no letter either side (a digit may touch it).
                    (unless (or (and (char-before start) (memq (get-char-code-property (char-before start) 'general-category) '(Lu Ll)))
                                (and (char-after (point)) (memq (get-char-code-property (char-after (point)) 'general-category) '(Lu Ll))))
                      (setq found (cons w start)))))
                found))
            words)))

(defun orthova-ispell-flagged (text &optional dictionary)
  "The (WORD . POSITION) pairs `ispell-buffer' stops at in TEXT."
  (let (flagged)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word start _end)
                 (push (cons word start) flagged)
                 nil)))                 ; accept this time
      (with-temp-buffer
        (insert text)
        (when dictionary (setq ispell-local-dictionary dictionary))
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (nreverse flagged)))

(defun orthova-flyspell-flagged (text dictionary)
  "The (WORD . POSITION) pairs `flyspell-buffer' marks in TEXT."
  (with-temp-buffer
    (insert text)
    (setq ispell-local-dictionary dictionary)
    (flyspell-buffer)
    (let (flagged)
      (dolist (o (overlays-in (point-min) (point-max)))
        (when (and (flyspell-overlay-p o)
                   (memq (overlay-get o 'face) '(flyspell-incorrect flyspell-duplicate)))
          (push (cons (buffer-substring-no-properties (overlay-start o) (overlay-end o))
                      (overlay-start o))
                flagged)))
      (ispell-kill-ispell t)
      (sort flagged (lambda (a b) (< (cdr a) (cdr b)))))))

(ert-deftest orthova-version-probe ()
  "Emacs takes orthova-list's -vv line and finds no other checker in it."
  (should (string-match-p "\\`@(#) Ispell pipe protocol 3\\.1\\.20 spoken by orthova-list "
                          (ispell-check-version t)))
  (should-not ispell-really-aspell)
  (should-not ispell-really-hunspell))

(ert-deftest orthova-ispell-word-offers-the-intended-word ()
  (let (offered)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (miss _guess _word _start _end)
                 (setq offered miss)
                 "world")))
      (with-temp-buffer
        (insert "Hello wrold")
        (ispell-word)
        (should (equal (buffer-string) "Hello world"))))
    (ispell-kill-ispell t)
    (should (equal (car offered) "world"))))

(ert-deftest orthova-ispell-buffer-latin1 ()
  "Emacs's default for an unknown checker: 8-bit text, offsets in bytes."
  (should (equal (orthova-ispell-flagged orthova-sample)
                 (orthova-expected orthova-sample orthova-sample-misspelled))))

(ert-deftest orthova-ispell-buffer-utf8 ()
  "UTF-8 text with the encoding named: offsets in characters."
  (should (equal (orthova-ispell-flagged orthova-sample "orthova-utf8")
                 (orthova-expected orthova-sample orthova-sample-misspelled))))

(defconst orthova-encodings-sample
  (concat "Garbled text costs \u00c2\u00a35 and caf\u00c3\u00a9 reads teh.\n"
          "\u00c3\u00a9t\u00c3\u00a9 \u00c2\u00ab wrold \u00c2\u00bb and \u00e2\u0080\u0099s mispeled\n"
          "A caf\u00e9 in Z\u00fcrich, a na\u00efve r\u00e9sum\u00e9: recieve.\n"
          "\u00abteh\u00bb \u00a1dgo! \u00bfthrid? 50\u00a0wierd\n"
          "The end of the buffer is still checked: accomodate"))

(defconst orthova-encodings-misspelled
  '("teh" "wrold" "mispeled" "recieve" "teh" "dgo" "thrid" "wierd" "accomodate"))

(defun orthova-ispell-buffer-aligned (dictionary)
  "ispell-buffer over mojibake and accented lines with DICTIONARY: every
misspelling found where it is, to the buffer's end, with no misalignment."
  (should (equal (orthova-ispell-flagged orthova-encodings-sample dictionary)
                 (orthova-expected orthova-encodings-sample orthova-encodings-misspelled))))

;; The README's one-line setup (Emacs's default entry), the README's entry,
;; and the entries Emacs ships: all but the README's entry send Latin-1.
(ert-deftest orthova-ispell-buffer-aligned-one-line-setup () (orthova-ispell-buffer-aligned nil))
(ert-deftest orthova-ispell-buffer-aligned-readme-entry () (orthova-ispell-buffer-aligned "orthova"))
(ert-deftest orthova-ispell-buffer-aligned-english () (orthova-ispell-buffer-aligned "english"))
(ert-deftest orthova-ispell-buffer-aligned-american () (orthova-ispell-buffer-aligned "american"))
(ert-deftest orthova-ispell-buffer-aligned-british () (orthova-ispell-buffer-aligned "british"))

(ert-deftest orthova-readme-entry-takes-typographic-apostrophes ()
  "With the README's UTF-8 entry, a word holding \u2019 is one word, checked
as if it held '."
  (let ((text "It isn\u2019t the dog\u2019s fault, nor the wrold\u2019s; \u2018teh\u2019 ends.\n"))
    (should (equal (orthova-ispell-flagged text "orthova")
                   (orthova-expected text '("wrold\u2019s" "teh"))))
    ;; flyspell takes the word at point whole too: the entry names \u2019
    ;; beside ' as a letter between letters.
    (should (equal (orthova-flyspell-flagged text "orthova")
                   (orthova-expected text '("wrold\u2019s" "teh"))))))

(defvar orthova-list-mode-runs 0 "How many times flyspell ran orthova-list -l.")
(advice-add 'flyspell-large-region :before
            (lambda (&rest _) (setq orthova-list-mode-runs (1+ orthova-list-mode-runs))))

(defconst orthova-flyspell-misspelled
  ;; flyspell takes the word at point by the entry's letters itself, so in
  ;; a small buffer it asks for the "nd" of 42nd alone, which is no word; a
  ;; large one goes through -l, which sees 42nd whole.
  (cons "nd" orthova-sample-misspelled))

(defun orthova-flyspell-agrees (dictionary)
  "A small buffer goes through -a, a large one through -l; the same words."
  (let* ((orthova-list-mode-runs 0)
         (small (orthova-flyspell-flagged orthova-sample dictionary))
         (small-runs orthova-list-mode-runs)
         (copies 3)
         (large-text (apply #'concat (make-list copies orthova-sample)))
         (large (progn
                  (should (> (length large-text) flyspell-large-region))
                  (orthova-flyspell-flagged large-text dictionary))))
    (should (equal small-runs 0))
    (should (equal orthova-list-mode-runs 1))
    (should (equal small (orthova-expected orthova-sample orthova-flyspell-misspelled)))
    (should (equal large
                   (orthova-expected large-text
                                     (apply #'append (make-list copies orthova-sample-misspelled)))))))

;; flyspell takes the word at point by the dictionary's letters itself, so
;; these setups name all letters (with Emacs's default, [A-Za-z], flyspell
;; would itself send the pieces of an accented word).
(ert-deftest orthova-flyspell-utf8 () (orthova-flyspell-agrees "orthova-utf8"))
(ert-deftest orthova-flyspell-latin1 () (orthova-flyspell-agrees "orthova-latin1"))

(defun orthova-new-emacs-checks (word &optional personal)
  "Whether a new Emacs run finds WORD correct through orthova-list."
  (with-temp-buffer
    (let ((status (call-process
                   (expand-file-name invocation-name invocation-directory) nil t nil
                   "--batch" "-Q"
                   "--eval" (format "(progn (require 'ispell) (setq ispell-program-name %S ispell-personal-dictionary %S))"
                                    orthova-list personal)
                   "--eval" (format "(with-temp-buffer (insert %S) (ispell-set-spellchecker-params) (ispell-accept-buffer-local-defs) (ispell-init-process) (princ (if (ispell-correct-p) \"CORRECT\" \"WRONG\")))"
                                    word))))
      (should (equal status 0))
      (goto-char (point-min))
      (cond ((search-forward "CORRECT" nil t) t)
            ((search-forward "WRONG" nil t) nil)
            (t (error "No answer from the new Emacs: %s" (buffer-string)))))))

(defun orthova-add-with-i (word)
  "Types i on WORD in `ispell-word': Emacs's own command loop takes the key."
  (switch-to-buffer (get-buffer-create "orthova-add"))
  (erase-buffer)
  (insert word)
  (setq unread-command-events (list ?i))
  (ispell-word)
  ;; The same session accepts it now; the answer also shows the add was
  ;; taken before the process is killed (Emacs kills it outright).
  (should (ispell-correct-p))
  (kill-buffer "orthova-add")
  (ispell-kill-ispell t))

(defun orthova-file-text (file)
  (with-temp-buffer
    (insert-file-contents-literally file)
    (buffer-string)))

(ert-deftest orthova-word-added-with-i-is-kept ()
  "i on ispell-word adds the word to USERDICT.TXT: a new Emacs run accepts it."
  (should-not (orthova-new-emacs-checks "Quillhavenz"))
  (orthova-add-with-i "Quillhavenz")
  (should (orthova-new-emacs-checks "Quillhavenz"))
  (should (string-match-p "  Quillhavenz  \032"
                          (orthova-file-text (expand-file-name "USERDICT.TXT" (getenv "ORTHOVA_DRIVE_A"))))))

(ert-deftest orthova-word-added-to-the-personal-file-whole ()
  "With a personal dictionary (-p), even a word too long for USERDICT.TXT
is kept whole."
  (let* ((personal (expand-file-name "orthova-words" temporary-file-directory))
         (ispell-personal-dictionary personal)
         (word "Pneumonoultramicroscopicsilicovolcanoconiosisz"))
    (when (file-exists-p personal) (delete-file personal))
    (should-not (orthova-new-emacs-checks word personal))
    (orthova-add-with-i word)
    (should (orthova-new-emacs-checks word personal))
    (should-not (orthova-new-emacs-checks word))
    (should (equal (orthova-file-text personal) (concat word "\n")))))

(ert-deftest orthova-words-past-the-user-dictionary-are-kept ()
  "With Emacs's default personal dictionary, word 501 and a word too long for
USERDICT.TXT are added with i like any other: nothing reaches Emacs but the
protocol, and a new Emacs run accepts both (they are in PERSONAL.TXT)."
  (let* ((disk (getenv "ORTHOVA_DRIVE_A"))
         (user-dict (expand-file-name "USERDICT.TXT" disk))
         (personal (expand-file-name "PERSONAL.TXT" disk))
         (kept (and (file-exists-p user-dict) (orthova-file-text user-dict)))
         (long-word "Pneumonoultramicroscopicsilicovolcanoconiosisy"))
    (unwind-protect
        (progn
          (with-temp-file user-dict
            (set-buffer-multibyte nil)
            (insert "  ")
            (dotimes (i 500) (insert (format "zqw%c%c%c  " (+ ?a (% i 26)) (+ ?a (% (/ i 26) 26)) (+ ?a (/ i 676)))))
            (insert "\032"))
          (should-not (orthova-new-emacs-checks "Quillhavenzy"))
          (orthova-add-with-i "Quillhavenzy")
          (orthova-add-with-i long-word)
          (should (orthova-new-emacs-checks "Quillhavenzy"))
          (should (orthova-new-emacs-checks long-word))
          (should (equal (orthova-file-text personal) (concat "Quillhavenzy\n" long-word "\n"))))
      (if kept
          (with-temp-file user-dict (set-buffer-multibyte nil) (insert kept))
        (delete-file user-dict))
      (when (file-exists-p personal) (delete-file personal)))))

;;; orthova-ispell-test.el ends here

(defconst orthova-tex-card
  (concat "\\def\\kbd#1{{\\tt#1}\\null}\n"
          "\\def\\key#1#2{\\hbox{#1\\hfil\\kbd{#2}}}\n"
          "\\key{vistit a file}{C-x C-f}\n"
          "Type \\kbd{M-x flyspel} then procede.\n"))

(ert-deftest orthova-latex-buffer-passes-over-the-cards-keys ()
  "A LaTeX buffer goes in TeX mode (Emacs sends +): the keys a card's own
\\key passes to its \\kbd are passed over, the words beside them checked."
  (let (flagged)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word start _end)
                 (push (cons word start) flagged)
                 nil)))
      (with-temp-buffer
        (insert orthova-tex-card)
        (latex-mode)
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (should (equal (nreverse flagged)
                   (orthova-expected orthova-tex-card '("vistit" "procede"))))))
