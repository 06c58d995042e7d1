-- Neovim's own LSP client against orthova-lsp, over a Markdown buffer:
-- diagnostics in UTF-16 columns after an accented word and an emoji, a
-- suggestion's code action applied, orthova.addWord through the code-action
-- menu, an edit bringing a new diagnostic. Run by run-nvim-tests.sh; any
-- failed check ends Neovim with status 1.
local server = os.getenv('ORTHOVA_LSP')
local dir = os.getenv('TEST_DIR')
local markdown_mode = os.getenv('ORTHOVA_MARKDOWN_MODE') == '1'
local failures = 0

local function check(ok, what)
  if not ok then
    failures = failures + 1
    io.stderr:write('FAIL: ' .. what .. '\n')
  else
    io.stderr:write('ok: ' .. what .. '\n')
  end
end

local function finish()
  io.stderr:write(string.format('%d failed\n', failures))
  vim.cmd(failures == 0 and 'qall!' or 'cquit! 1')
end

-- The diagnostics as the server sent them (positions in its encoding).
local published = {}
local default_handler = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  published[#published + 1] = result
  return default_handler(err, result, ctx, config)
end

local function words_of(result)
  local words = {}
  for _, d in ipairs(result.diagnostics) do
    words[#words + 1] = d.data and d.data.word or '?'
  end
  return table.concat(words, ' ')
end

-- Waits for a publication after the nth whose words satisfy want.
local function wait_for(after, want, what)
  local found
  vim.wait(20000, function()
    for i = after + 1, #published do
      if want(words_of(published[i])) then
        found = published[i]
        return true
      end
    end
    return false
  end, 20)
  check(found ~= nil, what .. ' (last: ' .. (published[#published] and words_of(published[#published]) or 'none') .. ')')
  return found
end

-- The code-action menu answers with the action of this title.
local function choose(title)
  vim.ui.select = function(items, opts, on_choice)
    for _, item in ipairs(items) do
      if opts.format_item(item) == title then return on_choice(item) end
    end
    check(false, 'the code-action menu offers "' .. title .. '"')
    on_choice(nil)
  end
end

vim.cmd('edit ' .. dir .. '/notes.md')
local buf = vim.api.nvim_get_current_buf()
check(vim.bo[buf].filetype == 'markdown', 'the buffer is Markdown')

local client = vim.lsp.start_client({
  name = 'orthova',
  cmd = { server },
  root_dir = dir,
  init_options = { severity = 'warning', debounce = 50 },
})
check(client ~= nil, 'the client starts')
vim.lsp.buf_attach_client(buf, client)

-- Line 3 is "Café 😀 teh gardn": "teh" after four characters, a blank, an
-- emoji (two UTF-16 units) and a blank.
local first = wait_for(0, function(w) return w:find('teh', 1, true) ~= nil end, 'diagnostics arrive')
if not first then return finish() end
local teh
for _, d in ipairs(first.diagnostics) do
  if d.data.word == 'teh' then teh = d end
end
check(teh.range.start.line == 2 and teh.range.start.character == 8 and teh.range['end'].character == 11,
      'teh is at UTF-16 columns 8 to 11 of line 3')
check(teh.source == 'orthova' and teh.severity == vim.lsp.protocol.DiagnosticSeverity.Warning,
      'source orthova, severity from the settings')
local placed
for _, d in ipairs(vim.diagnostic.get(buf)) do
  if d.lnum == 2 and d.col == 11 then placed = d end
end
check(placed ~= nil, 'Neovim places it at byte column 11')
check(not words_of(first):find('Caf', 1, true), 'the accented word is passed over')
if markdown_mode then
  check(not words_of(first):find('zqxv', 1, true), 'no diagnostic in the code block')
end

-- A suggestion's code action replaces exactly the word.
vim.api.nvim_win_set_cursor(0, { 3, 12 })
choose('Change teh to the')
local count = #published
vim.lsp.buf.code_action()
vim.wait(10000, function() return vim.api.nvim_buf_get_lines(buf, 2, 3, false)[1]:find(' the ', 1, true) ~= nil end, 20)
check(vim.api.nvim_buf_get_lines(buf, 2, 3, false)[1] == 'Café 😀 the gardn', 'the code action replaced teh')
wait_for(count, function(w) return not w:find('teh', 1, true) and w:find('gardn', 1, true) end,
         'teh is gone from the diagnostics')

-- orthova.addWord from the menu: the word joins the user dictionary.
vim.api.nvim_win_set_cursor(0, { 3, 18 })
choose('Add gardn to the dictionary')
count = #published
vim.lsp.buf.code_action()
wait_for(count, function(w) return not w:find('gardn', 1, true) end, 'gardn is gone after addWord')

-- An edit brings a new diagnostic.
count = #published
vim.api.nvim_buf_set_lines(buf, 3, 3, false, { 'A new lyne.' })
wait_for(count, function(w) return w:find('lyne', 1, true) ~= nil end, 'the new line brings lyne')

vim.lsp.stop_client(client)
finish()
