program LitIndex;
var S: string; C: Char;
begin
  C := 'one two three four five six seven eight nine ten eleven twelve'[5];
  WriteLn('[', C, ']');
  C := 'one two three four five six seven eight nine ten eleven twelve' { it } [9];
  C := 'one two three four five six seven eight nine ten'#13' eleven twelve'(.5.);
  S := 'one two three four five six seven eight nine ten eleven twelve'^M^J;
  S := 'one two three four five six seven eight nine ten' + 'eleven twelve'[2];
  WriteLn(S, C);
end.
