// Choice of the multi-character Huffman leaves ("pieces"): the pieces that
// save the most when the words are front-coded as the writer codes them.
#pragma once

#include <string>
#include <vector>

// Up to count pieces of 2 to max_len characters, by repeatedly joining the
// most frequent pair of neighbouring leaves in the words' coded suffixes
// (each word against the word before it of the same letter, sharing at
// most 15 characters), most frequent first. Deterministic: ties go to the
// pair whose joined text sorts first. words are in the writer's order.
std::vector<std::string> choose_pieces(const std::vector<const std::vector<std::string>*>& lists, int count,
                                       int max_len = 8);
