;;; flyspell_time.el --- flyspell-buffer's time over a file, for editor_pipe.sh  -*- lexical-binding: t -*-
;; emacs --batch -Q -l flyspell_time.el PROGRAM DICTIONARY FILE
;; Prints "flyspell_s SECONDS FLAGGED" (best of three runs).
(require 'flyspell)
(require 'cl-lib)
(let* ((args command-line-args-left)
       (program (nth 0 args))
       (dictionary (nth 1 args))
       (file (nth 2 args))
       best flagged)
  (setq command-line-args-left nil
        ispell-program-name program
        ispell-dictionary (if (equal dictionary "") nil dictionary)
        flyspell-issue-message-flag nil)
  (with-temp-buffer
    (insert-file-contents file)
    (dotimes (_ 3)
      (remove-overlays)
      (let ((start (float-time)))
        (flyspell-buffer)
        (let ((s (- (float-time) start)))
          (when (or (null best) (< s best)) (setq best s))))
      (setq flagged (cl-count-if #'flyspell-overlay-p (overlays-in (point-min) (point-max)))))
    (princ (format "flyspell_s %.3f %d\n" best flagged))))
