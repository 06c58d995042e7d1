;;; orthova-language-common.el --- Shared by the language tests over orthova-list  -*- lexical-binding: t -*-

;; Loaded by orthova-german-test.el and orthova-french-test.el.

(require 'ert)
(require 'ispell)
(require 'cl-lib)

(setq ispell-program-name (getenv "ORTHOVA_LIST")
      ispell-personal-dictionary nil
      ispell-silently-savep t)

(defun orthova-language-flagged (text dictionary)
  "The (WORD . POSITION) pairs `ispell-buffer' stops at in TEXT with DICTIONARY."
  (let (flagged)
    (cl-letf (((symbol-function 'ispell-command-loop)
               (lambda (_miss _guess word start _end)
                 (push (cons word start) flagged)
                 nil)))
      (with-temp-buffer
        (insert text)
        (ispell-change-dictionary dictionary)
        (ispell-buffer)))
    (ispell-kill-ispell t)
    (nreverse flagged)))

(defun orthova-language-expected (text words)
  "Each of WORDS with the position where it first stands whole in TEXT."
  (with-temp-buffer
    (insert text)
    (mapcar (lambda (w)
              (goto-char (point-min))
              (re-search-forward (concat "\\b" (regexp-quote w) "\\b"))
              (cons w (match-beginning 0)))
            words)))

(provide 'orthova-language-common)
