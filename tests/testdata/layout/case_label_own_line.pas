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
else
Y := 0;
end;
end.
