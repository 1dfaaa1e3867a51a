program Labels;
var
X, Y: Integer;
begin
case X of
1:
Y := 10;
2: Y := 20;
3:
begin
Y := 30;
end;
4:                     { a comment alone after the label }
begin
Y := 40;
end;
5: (* here too *) { and here }
Y := 50;
6: { the statement follows } Y := 60;
else
Y := 0;
end;
end.
