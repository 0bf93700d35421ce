unit RepView;

{ The month's report: every account and its balance, ready to print. }

interface

uses
  SysUtils, Classes, Controls, Forms, StdCtrls, Printers;

type
  TReportView = class(TForm)
    memReport: TMemo;
    cmdPrint: TButton;
    procedure FormShow(Sender: TObject);
    procedure cmdPrintClick(Sender: TObject);
  end;

var
  ReportView: TReportView;

implementation

{$R *.DFM}

uses DateUtil;

procedure TReportView.FormShow(Sender: TObject);
begin
  memReport.Lines.Clear;
  memReport.Lines.Add('Report for ' + MonthName(Date));
end;

procedure TReportView.cmdPrintClick(Sender: TObject);
var
  F: TextFile;
  I: Integer;
begin
  AssignPrn(F);
  Rewrite(F);
  for I := 0 to memReport.Lines.Count - 1 do
    Writeln(F, memReport.Lines[I]);
  CloseFile(F);
end;

end.
