"""The stages of the dictionary's data script (prepare_dict_inputs.py):

  common         the syllables (asked of vorn-dict), errors, rounding, writing
  packages       the counted packages, the general lists and model, the held-out names
  sources        the installed sources, OpenCC's tables, the download cache
  word_lists     the main (Rime) and secondary (sunpinyin) word lists
  pairs          the sunpinyin model's pairs, the pruning of pairs, the merge
  texts          the counted texts cut into runs of Han characters
  counting       segmentation, new words, counted pairs, raised frequencies
  function_words function words kept in their everyday order among homophones
  general_lists  the general word lists (the Rime essay, jieba)
  general_model  libime's model: words, pairs, two-word context rows
  build          the stages in their order
  outputs        the written inputs and their check

Standard library only; kenlm_binary (beside this package) reads the model."""
